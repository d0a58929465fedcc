/*
 * Lends a text editor to the target's top-level window for as long as a value is being typed.
 * show() attaches the popup there and places it; Return, Escape, loss of focus and a move of the
 * target all go through hide(), which detaches it again. The shown flag is set at the very end of
 * show() and cleared at the very end of hide(), and the focus and move handlers act only while it
 * is set.
 */
#include "InputFieldPopup.h"

namespace qv_gui
{
InputFieldPopup::InputFieldPopup (const juce::String& text, juce::Component& t, std::function<void()> onReturn,
                                  std::function<void()> onEscape, int w, int h, std::unique_ptr<juce::TextEditor> e)
    : width (w), height (h), target (&t), editor (e != nullptr ? std::move (e) : std::make_unique<juce::TextEditor>()),
      returnCallback (std::move (onReturn)), escapeCallback (std::move (onEscape))
{
    t.addComponentListener (this);

    editor->setJustification (juce::Justification::centred);
    editor->setText (text, juce::dontSendNotification);
    editor->setSelectAllWhenFocused (true);
    editor->onReturnKey = [this]
    {
        // Hiding comes first, so the callback runs with the popup already detached; the editor
        // lives on, so getText() still answers what was typed.
        hide();
        if (returnCallback)
            returnCallback();
    };
    editor->onEscapeKey = [this]
    {
        hide();
        if (escapeCallback)
            escapeCallback();
    };
    editor->onFocusLost = [this]
    {
        // A focus loss can be reported after the popup is already hidden; without this test hide()
        // would run again and call onHide a second time.
        if (shown)
            hide();
    };
    addAndMakeVisible (*editor);
}

// The target may have died first, in which case the weak pointer is null and there is nothing to
// unregister from. A popup destroyed while visible still calls onHide; one that was never shown
// does not.
InputFieldPopup::~InputFieldPopup()
{
    if (auto* t = target.getComponent())
        t->removeComponentListener (this);
    if (isVisible() && onHide)
        onHide();
    editor->onFocusLost = nullptr;
}

// Worked example: a target of 80 x 20 at (50, 100) and a popup of 60 x 24 give a centred box at
// (60, 98), which then moves up by its own height to y = 74. A box with y below 24 would move down
// by 24 instead.
void InputFieldPopup::show()
{
    auto* t = target.getComponent();
    if (t == nullptr)
        return;
    auto* top = t->getTopLevelComponent();
    if (top == nullptr)
        return;

    // Added without being made visible, so that it first appears at its final bounds.
    top->addChildComponent (this);
    toFront (false);

    // The target's bounds are relative to its parent, hence the conversion starts from the parent
    // and not from the target.
    const auto targetBounds = top->getLocalArea (t->getParentComponent(), t->getBounds());
    auto box = width >= 0 ? juce::Rectangle<int> (targetBounds.getX() + (targetBounds.getWidth() - width) / 2,
                                                  targetBounds.getY() + (targetBounds.getHeight() - height) / 2, width, height)
                          : targetBounds;
    if (height < 0)
        box.setHeight ((int) editor->getFont().getHeight() + 12);

    // Just above the target's centre; at the top of the window, where there is no room, just below.
    box.translate (0, box.getY() < box.getHeight() ? box.getHeight() : -box.getHeight());

    setBounds (box);
    setVisible (true);
    // A component can take the keyboard focus only once it is showing, so this has to follow
    // setVisible.
    editor->grabKeyboardFocus();
    shown = true;
}

void InputFieldPopup::hide()
{
    // onHide runs while the popup is still visible, attached and marked as shown.
    if (onHide)
        onHide();
    setVisible (false);
    if (auto* p = getParentComponent())
        p->removeChildComponent (this);
    shown = false;
}

juce::String InputFieldPopup::getText() const
{
    return editor->getText();
}

void InputFieldPopup::applyFont (const juce::Font& font)
{
    editor->applyFontToAllText (font, true);
    editor->setJustification (juce::Justification::centred);
}

void InputFieldPopup::resized()
{
    editor->setBounds (getLocalBounds());
}

bool InputFieldPopup::keyPressed (const juce::KeyPress& key)
{
    // The editor's own Escape handling does the work; the key stops here.
    return key == juce::KeyPress::escapeKey;
}

void InputFieldPopup::componentMovedOrResized (juce::Component& component, bool, bool)
{
    if (&component == target.getComponent() && shown)
    {
        // Showing again recomputes the place from the target's new bounds. onHide is therefore
        // also called when the target merely moves or changes size.
        hide();
        show();
    }
}
} // namespace qv_gui
