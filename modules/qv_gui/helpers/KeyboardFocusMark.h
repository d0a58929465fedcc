#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv_gui
{
/** Whether a control shows that it has the keyboard focus: it does when the focus came from
    Tab or from code, not from a click. The control feeds it from its focus callbacks. */
class KeyboardFocusMark
{
public:
    void focusChanged (juce::Component::FocusChangeType cause, bool gained) noexcept
    {
        fromKeyboard = gained && cause != juce::Component::focusChangedByMouseClick;
    }

    bool isShownOn (const juce::Component& control) const { return fromKeyboard && control.hasKeyboardFocus (false); }

private:
    bool fromKeyboard = false;
};
} // namespace qv_gui
