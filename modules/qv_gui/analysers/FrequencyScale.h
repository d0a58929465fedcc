#pragma once

#include <juce_core/juce_core.h>

namespace qv_gui
{
/** The fixed logarithmic frequency scale from 20 Hz to 20 kHz that the analysers and split
    editors share. */
namespace frequencyScale
{
constexpr float lowest = 20.0f;
constexpr float highest = 20000.0f;

[[nodiscard]] float frequencyToProportion (float frequency);
[[nodiscard]] int frequencyToX (float frequency, float width);
[[nodiscard]] float proportionToFrequency (float proportion);
/** Step a of b steps (a clamped to 0..b). */
[[nodiscard]] float indexToFrequency (float a, float b);
} // namespace frequencyScale

/** A range from start to end whose conversions are logarithmic. */
[[nodiscard]] juce::NormalisableRange<float> getFrequencyRange (float start, float end);
} // namespace qv_gui
