#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace bq_ui::timeline
{
/** The spectrum palette: seven stops from near black to yellow, interpolated in OKLab at
    even lightness steps, and the teal that marks removed energy. Built once, never changed. */
struct ColourMap
{
    std::array<juce::uint32, 256> palette {};
    std::array<std::array<float, 3>, 256> linear {};
    std::array<float, 3> removed {};
    std::array<juce::uint8, 4096> toSrgb {};
};

const ColourMap& getColourMap();

/** The colour of a level before and after the fixes, on a scale whose top is `topDb`; where
    more than 0.7 dB was removed the teal blends in. Opaque ARGB. */
juce::uint32 spectralColour (const ColourMap& map, float beforeDb, float afterDb, float topDb);

/** How far the noise and room fix lowers a level: input power a, noise-free power b, the
    keep level in dB; at least 0. */
float reductionDb (float inputPower, float voicePower, float keepDb);
} // namespace bq_ui::timeline
