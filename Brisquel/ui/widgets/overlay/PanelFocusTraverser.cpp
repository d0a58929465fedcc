/*
 * Extends JUCE's keyboard order for the case where focus sits on the panel itself: forward then
 * goes to its first control and backward to its last, or nowhere if it has none.
 */
#include "PanelFocusTraverser.h"

namespace bq2::widgets
{
juce::Component* PanelFocusTraverser::getNextComponent (juce::Component* current)
{
    if (current != &panel)
        return juce::KeyboardFocusTraverser::getNextComponent (current);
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
} // namespace bq2::widgets
