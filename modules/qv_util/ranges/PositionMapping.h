#pragma once

#include <juce_core/juce_core.h>

namespace qv_util
{
// Mappings between values and pixel positions of the views. Vertical mappings put the
// range's end at position 0 (the top) and its start at `length`.

/** length - length * proportion of the value, after snapping it to a legal value. */
float valueToPosition (float value, float length, const juce::NormalisableRange<float>& range);
/** The value at a position; positions outside 0..length give the range's ends. */
float positionToValue (float position, float length, const juce::NormalisableRange<float>& range);

/** For a range of magnitudes drawn mirrored around a centre line at length / 2: the range's
    start lies on the line, its end at the top (positive values) or the bottom (negative). */
float centredValueToPosition (float value, float length, const juce::NormalisableRange<float>& range);
float positionToCentredValue (float position, float length, const juce::NormalisableRange<float>& range);

/** Horizontal position of a sample within a visible range of samples that spans `width`. */
int sampleToPosition (juce::int64 sample, juce::Range<juce::int64> visibleSamples, int width);
/** The sample at a horizontal position, at least 0. */
juce::int64 positionToSample (int position, juce::Range<juce::int64> visibleSamples, int width);
double positionToSeconds (int position, juce::Range<juce::int64> visibleSamples, int width, double sampleRate);

/** Position of an FFT bin on a logarithmic frequency axis of `width`, 0 .. width - 1. */
int binToLogPosition (int bin, float width, float log10Highest, float log10Lowest, int fftSize, int sampleRate);
/** The FFT bin at a position of that axis, 0 .. binCount - 1. */
int logPositionToBin (int position, float width, float log10Highest, float log10Lowest, int fftSize,
                      int sampleRate, int binCount);
} // namespace qv_util
