/*
 * Converts between what a view shows and its pixels, through functions that keep no state. The
 * value mappings leave the curve to the range passed in and only scale and flip its 0..1
 * proportion. The sample and frequency mappings calculate in double and round at the end, so a
 * round trip can land on a neighbouring sample or bin. Sizes that would lead to a division by zero
 * get a fixed answer before the arithmetic.
 */
#include "PositionMapping.h"

#include <cmath>

namespace qv_util
{
float valueToPosition (float value, float length, const juce::NormalisableRange<float>& range)
{
    // On a linear range 0..10 without an interval and a length of 200, the value 2.5 gives 200 -
    // 200 * 0.25 = 150.
    return length - length * range.convertTo0to1 (range.snapToLegalValue (value));
}

float positionToValue (float position, float length, const juce::NormalisableRange<float>& range)
{
    // A view of no length has no positions: its one point shows the range's start.
    const auto proportion = length > 0.0f ? juce::jlimit (0.0f, 1.0f, (length - position) / length) : 0.0f;
    return range.convertFrom0to1 (proportion);
}

float centredValueToPosition (float value, float length, const juce::NormalisableRange<float>& range)
{
    const auto half = 0.5f * length;
    const auto proportion = range.convertTo0to1 (range.snapToLegalValue (std::abs (value)));
    // The range sees only the magnitude; the sign picks the side. On 0..10 with length 200, 5
    // lands at 50 and -5 at 150.
    return value < 0.0f ? half + half * proportion : half - half * proportion;
}

float positionToCentredValue (float position, float length, const juce::NormalisableRange<float>& range)
{
    const auto half = 0.5f * length;
    if (half <= 0.0f)
        return range.start;
    const auto proportion = juce::jlimit (0.0f, 1.0f, std::abs (half - position) / half);
    const auto magnitude = range.convertFrom0to1 (proportion);
    // The centre line itself counts as positive.
    return position > half ? -magnitude : magnitude;
}

int sampleToPosition (juce::int64 sample, juce::Range<juce::int64> visibleSamples, int width)
{
    if (visibleSamples.getLength() <= 0)
        return 0;
    // The result is not clamped: samples outside the visible range get positions below 0 or above
    // the width. With 1000..3000 visible over 400 pixels, sample 1500 lies at 100.
    return juce::roundToInt ((double) (sample - visibleSamples.getStart()) / (double) visibleSamples.getLength()
                             * (double) width);
}

juce::int64 positionToSample (int position, juce::Range<juce::int64> visibleSamples, int width)
{
    if (width <= 0)
        return juce::jmax ((juce::int64) 0, visibleSamples.getStart());
    // Position 100 of 400 over 1000..3000 gives 1500. A position left of the view can reach below
    // sample 0, hence the limit in the return.
    const auto sample = std::llround ((double) position / (double) width * (double) visibleSamples.getLength()
                                      + (double) visibleSamples.getStart());
    return juce::jmax ((juce::int64) 0, (juce::int64) sample);
}

double positionToSeconds (int position, juce::Range<juce::int64> visibleSamples, int width, double sampleRate)
{
    return sampleRate > 0.0 ? (double) positionToSample (position, visibleSamples, width) / sampleRate : 0.0;
}

int binToLogPosition (int bin, float width, float log10Highest, float log10Lowest, int fftSize, int sampleRate)
{
    if (fftSize <= 0 || width < 1.0f || log10Highest == log10Lowest)
        return 0;
    const auto frequency = (double) bin * (double) sampleRate / (double) fftSize;
    // With log limits 1 and 4 and a width of 300, 1000 Hz lands at (3 - 1) * 300 / 3 = 200. A
    // negative bin makes the logarithm NaN, which is turned into 0 below.
    const auto position = (std::log10 (frequency) - (double) log10Lowest) * (double) width
                        / ((double) log10Highest - (double) log10Lowest);
    // log10 (0) is minus infinity: bin 0 lands on the left edge.
    return juce::roundToInt (juce::jlimit (0.0, (double) width - 1.0, std::isnan (position) ? 0.0 : position));
}

int logPositionToBin (int position, float width, float log10Highest, float log10Lowest, int fftSize,
                      int sampleRate, int binCount)
{
    if (sampleRate <= 0 || width <= 0.0f || binCount <= 0)
        return 0;
    // The inverse of the mapping above: position 200 on that axis gives 10^3 = 1000 Hz, which at
    // 48000 Hz and an FFT size of 4096 is bin 85.
    const auto logFrequency = (double) log10Lowest
                            + (double) position / (double) width * ((double) log10Highest - (double) log10Lowest);
    // Clamped before rounding: positions far outside the axis give huge frequencies.
    const auto bin = std::pow (10.0, logFrequency) * (double) fftSize / (double) sampleRate;
    return juce::roundToInt (juce::jlimit (0.0, (double) binCount - 1.0, std::isnan (bin) ? 0.0 : bin));
}
} // namespace qv_util
