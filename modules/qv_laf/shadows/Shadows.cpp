/*
 * Maps elevation levels to fixed shadow settings and paints shadows for images and rounded
 * rectangles. The image helper looks its shadow up by level, while the rectangle helper takes one
 * ready-made.
 */
#include "Shadows.h"

namespace qv_laf
{
juce::DropShadow makeDropShadow (int level)
{
    switch (level)
    {
        case 0:  return { juce::Colours::transparentBlack, 1, {} };
        case 2:  return { juce::Colours::black.withAlpha (0.2f), 4, { 0, 1 } };
        case 17: return { juce::Colours::black.withAlpha (0.36f), 17, { 0, 4 } };
        case 18: return { juce::Colours::black.withAlpha (0.5f), 7, {} };
        default: return { juce::Colours::transparentBlack, 0, {} };
    }
}

void drawImageWithShadow (juce::Graphics& g, const juce::Image& image, int level)
{
    makeDropShadow (level).drawForImage (g, image);
    // Drawing the shadow leaves its translucent colour set on the context, and images are drawn
    // with the current opacity. Without this reset, level 18 would fade the image to about half.
    g.setOpacity (1.0f);
    g.drawImageAt (image, 0, 0);
}

// Paints the shadow alone; the caller fills the rectangle itself, afterwards, so that it covers
// the shadow beneath it.
void drawRoundedRectShadow (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, const juce::DropShadow& shadow)
{
    juce::Path path;
    path.addRoundedRectangle (area, cornerSize);
    shadow.drawForPath (g, path);
}
} // namespace qv_laf
