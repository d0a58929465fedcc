/*
 * Steps in only when the panel itself is current; from any other component JUCE's traverser
 * decides.
 */
#include "PanelFocusTraverser.h"

namespace qv_util
{
juce::Component* PanelFocusTraverser::getNextComponent (juce::Component* current)
{
    if (current != &panel)
        return juce::KeyboardFocusTraverser::getNextComponent (current);
    // JUCE lists the controls in focus order, so the front one is first; an empty panel yields
    // null.
    const auto controls = getAllComponents (&panel);
    return controls.empty() ? nullptr : controls.front();
}

juce::Component* PanelFocusTraverser::getPreviousComponent (juce::Component* current)
{
    if (current != &panel)
        return juce::KeyboardFocusTraverser::getPreviousComponent (current);
    const auto controls = getAllComponents (&panel);
    return controls.empty() ? nullptr : controls.back();
}
} // namespace qv_util
