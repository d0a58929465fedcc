#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qv_laf
{
/** The shadow of an elevation level:
      0  transparent, radius 1
      2  black at 0.2, radius 4, offset (0, 1)
      17 black at 0.36, radius 17, offset (0, 4)
      18 black at 0.5, radius 7
    any other level: transparent, radius 0. */
[[nodiscard]] juce::DropShadow makeDropShadow (int level);

/** Draws the level's shadow for the image, then the image at (0, 0) at full opacity. */
void drawImageWithShadow (juce::Graphics& g, const juce::Image& image, int level);

/** Draws the shadow of a rounded rectangle. */
void drawRoundedRectShadow (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, const juce::DropShadow& shadow);
} // namespace qv_laf
