/*
 * Strokes a downward chevron in the middle of the button, coloured by its state.
 */
#include "DropdownButton.h"

#include <qv_laf/qv_laf.h>

namespace qv_gui
{
void DropdownButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto bounds = getLocalBounds().toFloat();
    // The chevron is 32 x 9, so a 100 x 29 button puts its left end at (34, 10). Being on takes
    // precedence over being hovered.
    const float x0 = bounds.getX() + (bounds.getWidth() - 32.0f) / 2.0f;
    const float y0 = bounds.getY() + (bounds.getHeight() - 9.0f) / 2.0f;

    juce::Path chevron;
    chevron.startNewSubPath (x0, y0);
    chevron.lineTo (x0 + 16.0f, y0 + 9.0f);
    chevron.lineTo (x0 + 32.0f, y0);

    const auto colour = getToggleState() ? qv_laf::white : highlighted ? qv_laf::grey1 : qv_laf::grey2;
    g.setColour (qv_laf::getColour (colour));
    g.strokePath (chevron, juce::PathStrokeType (3.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded));
}
} // namespace qv_gui
