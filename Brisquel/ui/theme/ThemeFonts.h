#pragma once

#include <juce_graphics/juce_graphics.h>

namespace bq2::theme
{
/** The product font: Inter from the toolkit's font factory at the weight (its own static
    instance per weight), with tracking spacing the letters by tracking x size pixels.
    Variant 1 asks the factory for its second face, the italic. */
juce::Font font (float size, int weight, float tracking = 0.0f, int variant = 0);

/** The width of the text laid out on one line in the font, trailing spaces included;
    callers round it up. */
float textWidth (const juce::Font& font, const juce::String& text);
} // namespace bq2::theme
