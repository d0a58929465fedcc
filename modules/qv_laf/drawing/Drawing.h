#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qv_laf
{
/** Fills a rounded rectangle in the colour; a plain rectangle when the corner size is not above 0. */
void fillRoundedRect (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float cornerSize);

/** Fills a downward triangle of that radius around the centre, corners rounded by 3. */
void drawDropdownArrow (juce::Graphics& g, juce::Point<float> centre, float radius);
} // namespace qv_laf
