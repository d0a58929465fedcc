/*
 * Wraps a text editor that fills the whole component, styles it and passes its events on to the
 * owner. The constructor's lambdas read the public callbacks when an event arrives, so the owner
 * may set or replace them at any time after construction.
 */
#include "TextField.h"

#include <Brisquel/ui/theme/LookAndFeel.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>

namespace bq2::widgets
{
namespace
{
void call (const std::function<void()>& f)
{
    // Calling an empty std::function throws, and an owner need not set every callback.
    if (f != nullptr)
        f();
}
} // namespace

std::shared_ptr<theme::LookAndFeel> TextField::sharedThemeLookAndFeel()
{
    static juce::SpinLock lock;
    // Only a weak reference is kept here, so the fields own the object: it goes with its last
    // owner, and the next field builds a new one. The lock spans both the check and the creation,
    // so two callers cannot each make their own.
    static std::weak_ptr<theme::LookAndFeel> shared;

    const juce::SpinLock::ScopedLockType scope (lock);
    if (auto living = shared.lock())
        return living;
    auto fresh = std::make_shared<theme::LookAndFeel>();
    shared = fresh;
    return fresh;
}

TextField::TextField (const juce::String& title) : lookAndFeel (sharedThemeLookAndFeel())
{
    editor.setLookAndFeel (lookAndFeel.get());
    editor.setTitle (title);
    editor.setFont (theme::font (12.0f, 400));
    editor.setMultiLine (false);
    editor.setJustification (juce::Justification::centredLeft);
    editor.setIndents (8, 0);
    editor.setPopupMenuEnabled (false);
    editor.setSelectAllWhenFocused (false);
    editor.onTextChange = [this] { call (onTextChange); };
    editor.onReturnKey = [this] { call (onReturn); };
    editor.onEscapeKey = [this] { call (onEscape); };
    editor.onFocusLost = [this] { call (onFocusLost); };
    addAndMakeVisible (editor);
    setSize (260, 28);
}

TextField::~TextField()
{
    // The editor does not own the look-and-feel, and this field may be its last owner, so the
    // editor lets go first.
    editor.setLookAndFeel (nullptr);
}

juce::String TextField::getText() const
{
    return editor.getText();
}

void TextField::setText (const juce::String& text)
{
    editor.setText (text, false);
}

void TextField::setPlaceholder (const juce::String& placeholder)
{
    editor.setTextToShowWhenEmpty (placeholder, theme::Palette::textFaint);
    editor.repaint();
}

void TextField::setJustification (juce::Justification justification)
{
    editor.setJustification (justification);
}

void TextField::setHighlighted (bool shouldBeHighlighted)
{
    highlighted = shouldBeHighlighted;
    repaint();
}

bool TextField::focusAndMoveCaretToEnd()
{
    editor.grabKeyboardFocus();
    // Nothing is selected, so typing adds to the text instead of replacing it.
    editor.moveCaretToEnd (false);
    return true;
}

void TextField::resized()
{
    editor.setBounds (getLocalBounds());
}

void TextField::enablementChanged()
{
    setAlpha (isEnabled() ? 1.0f : 0.35f);
}

// The editor covers the full bounds and would hide an outline drawn in paint().
void TextField::paintOverChildren (juce::Graphics& g)
{
    if (highlighted)
        drawSnappedOutline (g, *this, getLocalBounds().toFloat(), 5.0f, theme::Palette::focusRing, 2.0f);
}

std::unique_ptr<juce::AccessibilityHandler> TextField::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::ignored);
}
} // namespace bq2::widgets
