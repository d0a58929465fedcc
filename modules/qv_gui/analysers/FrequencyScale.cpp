/*
 * Maps frequencies to positions and back on one base-10 logarithmic axis, so equal distances mean
 * equal frequency ratios; getFrequencyRange offers the same mapping for freely chosen bounds.
 */
#include "FrequencyScale.h"

#include <cmath>

namespace qv_gui
{
namespace frequencyScale
{
namespace
{
const float logLowest = std::log10 (lowest);
// log10 (20000) - log10 (20) is 3, so the axis covers three decades.
const float logSpan = std::log10 (highest) - std::log10 (lowest);
} // namespace

float frequencyToProportion (float frequency)
{
    return (std::log10 (frequency) - logLowest) / logSpan;
}

int frequencyToX (float frequency, float width)
{
    return (int) (frequencyToProportion (frequency) * width);
}

float proportionToFrequency (float proportion)
{
    return std::pow (10.0f, logLowest + proportion * logSpan);
}

float indexToFrequency (float a, float b)
{
    // Testing b first avoids a division by zero and an inverted clamp; a = 1, b = 3 gives 20 *
    // 10^1 = 200 Hz.
    return b > 0.0f ? proportionToFrequency (juce::jlimit (0.0f, b, a) / b) : lowest;
}
} // namespace frequencyScale

juce::NormalisableRange<float> getFrequencyRange (float start, float end)
{
    // Both bounds must be positive and differ, or the logarithms and the division break down.
    return { start, end,
             [] (float s, float e, float p) { return std::pow (10.0f, std::log10 (s) + p * (std::log10 (e) - std::log10 (s))); },
             [] (float s, float e, float v) { return (std::log10 (v) - std::log10 (s)) / (std::log10 (e) - std::log10 (s)); },
             [] (float s, float e, float v) { return juce::jlimit (s, e, v); } };
}
} // namespace qv_gui
