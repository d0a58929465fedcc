#include "Drawing.h"

namespace qv_laf
{
void fillRoundedRect (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float cornerSize)
{
    g.setColour (colour);
    if (cornerSize > 0.0f)
        g.fillRoundedRectangle (area, cornerSize);
    else
        g.fillRect (area);
}

void drawDropdownArrow (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    juce::Path triangle;
    // The first corner at angle pi (straight down), so the triangle points down.
    triangle.addPolygon (centre, 3, radius, juce::MathConstants<float>::pi);
    g.fillPath (triangle.createPathWithRoundedCorners (3.0f));
}
} // namespace qv_laf
