#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <optional>

namespace qv_dsp
{
/** destination becomes its old samples followed by source's; its channel count stays
    (source channels beyond it are dropped, missing ones leave silence). Allocates. */
void appendBuffer (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source);

/** Uniform noise in [-1, 1) from a randomly seeded generator, every sample of every channel. */
void fillWithWhiteNoise (juce::AudioBuffer<float>& buffer);
void fillWithWhiteNoise (const juce::dsp::AudioBlock<float>& block);

/** Copies between buffers of equal length: same layout channel by channel, a mono source into
    every channel, many channels into mono as their average; otherwise the destination ends
    silent. Buffers of different lengths are left alone. */
void copyAdaptingChannels (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination);

/** Removes each channel's mean and scales it to unit standard deviation, the gain limited to
    maxGain when given. A constant channel (no deviation) only loses its mean. */
void normaliseChannels (const juce::dsp::AudioBlock<float>& block, std::optional<float> maxGain);
} // namespace qv_dsp
