#pragma once

#include "SibilanceAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace qv_dsp
{
/** A cut that follows a sibilance analysis sample by sample (peaking at the detected
    frequency, or a high shelf some octaves below it), run forward and then backward over the
    whole buffer so that its phase cancels. Each pass cuts half the curve's depth. The
    coefficients change every updateIntervalSamples samples. Offline; allocates per call. */
struct SibilanceCutFilter
{
    float minFrequencyHz = 4000.0f;
    float maxFrequencyHz = 15000.0f;
    float minQ = 1.5f;
    float maxQ = 8.0f;
    float maxCutDb = 24.0f;
    int32_t updateIntervalSamples = 64;
    int32_t useHighShelf = 0;
    float shelfOctavesBelow = 0.5f;
    float minShelfFrequencyHz = 0.0f;

    /** Filters every channel in place. Nothing for an empty buffer, an analysis without
        frames, curves of unequal length or sampleRate <= 0. */
    void apply (juce::AudioBuffer<float>& buffer, double sampleRate, const SibilanceAnalysis& analysis) const;
};

/** Linear interpolation of per-frame values at every sample, the first and last segments
    continued in a straight line. */
[[nodiscard]] std::vector<float> interpolateFrameCurve (const std::vector<double>& frameTimes, const std::vector<float>& values,
                                                        int numSamples, double sampleRate);

/** A biquad (transposed direct form II) whose coefficients (one per sample, a0 = 1) are taken
    at the middle of each segment of segmentLength samples. Starts from zero state. */
void processTimeVaryingBiquad (float* samples, int numSamples, const float* b0, const float* b1, const float* b2,
                               const float* a1, const float* a2, int segmentLength) noexcept;

/** Reverses every channel in place (for forward-backward filtering); marks the buffer not clear. */
void reverseChannels (juce::AudioBuffer<float>& buffer) noexcept;
} // namespace qv_dsp
