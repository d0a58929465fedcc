#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv_util
{
/** Keyboard traversal for a panel that holds the focus itself when it opens (a dialog, a
    popover): Tab from the panel goes to its first control, Shift+Tab to its last. JUCE's own
    traverser would step from the panel to its siblings, the controls hidden behind it. Inside
    the panel the traversal is JUCE's, going round within it. */
class PanelFocusTraverser : public juce::KeyboardFocusTraverser
{
public:
    explicit PanelFocusTraverser (juce::Component& owner) : panel (owner) {}

    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;

private:
    juce::Component& panel;
};
} // namespace qv_util
