#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <qv_gui/helpers/KeyboardFocusMark.h>

#include <functional>

namespace qv_gui
{
/** The brand button. Its hidden gesture, more than 15 clicks within 6 seconds of the first
    counted one, copies the diagnostics text (which may hold the machine's identifier) to the
    clipboard and shows it to the user. The text goes nowhere else: it is never logged. */
class LogoButton : public juce::ImageButton,
                   private juce::Timer
{
public:
    LogoButton();

    /** Answers the diagnostics text; the default answers an empty text. */
    std::function<juce::String()> diagnosticsProvider = [] { return juce::String(); };

    /** Where the text goes when the gesture completes: the clipboard and an information box
        by default. */
    std::function<void (const juce::String& text)> showDiagnostics;

    int getClickCount() const noexcept { return clickCount; }
    static constexpr int clickThreshold = 15;
    static constexpr int countingWindowMs = 6000;

    /** The count's window ends (what the timer does). */
    void endCountingWindow();

    /** Whether the button should show that it has the keyboard focus. The owner draws the ring;
        a change repaints the owner. */
    bool isFocusShown() const { return focusMark.isShownOn (*this); }

protected:
    using juce::ImageButton::clicked;
    void clicked() override;

    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

private:
    void timerCallback() override { endCountingWindow(); }
    void repaintOwner();

    int clickCount = 0;
    KeyboardFocusMark focusMark;
};

/** Copies the text to the clipboard and shows it in an asynchronous information box. */
void copyAndShowDiagnostics (const juce::String& text);
} // namespace qv_gui
