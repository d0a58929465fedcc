#include "LogoButton.h"

namespace qv_gui
{
LogoButton::LogoButton()
    : showDiagnostics (copyAndShowDiagnostics)
{
    setClickingTogglesState (true);
}

void LogoButton::focusGained (FocusChangeType cause)
{
    focusMark.focusChanged (cause, true);
    juce::ImageButton::focusGained (cause);
    repaintOwner();
}

void LogoButton::focusLost (FocusChangeType cause)
{
    focusMark.focusChanged (cause, false);
    juce::ImageButton::focusLost (cause);
    repaintOwner();
}

void LogoButton::repaintOwner()
{
    if (auto* owner = getParentComponent())
        owner->repaint (getBounds().expanded (4));
    else
        repaint();
}

void LogoButton::clicked()
{
    juce::ImageButton::clicked();

    if (isMouseOver (true))
        ++clickCount;

    if (clickCount > clickThreshold)
    {
        clickCount = 0;
        const auto diagnostics = diagnosticsProvider != nullptr ? diagnosticsProvider() : juce::String();
        if (diagnostics.isNotEmpty() && showDiagnostics != nullptr)
            showDiagnostics (diagnostics);
    }

    if (! isTimerRunning())
        startTimer (countingWindowMs);
}

void LogoButton::endCountingWindow()
{
    clickCount = 0;
    stopTimer();
}

void copyAndShowDiagnostics (const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard (text);
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Diagnostic Info",
                                            text + "\n\n -> The text has been copied to your clipboard!");
}
} // namespace qv_gui
