/*
 * Helpers that join, fill, copy and normalise blocks of float samples. They work on the caller's
 * buffers and keep no state between calls. Channel counts may differ between source and
 * destination, and each function settles that itself by dropping, repeating or averaging channels,
 * or by leaving silence.
 */
#include "BufferUtilities.h"

#include <cmath>

namespace qv_dsp
{
void appendBuffer (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source)
{
    const int channels = destination.getNumChannels();
    const int oldLength = destination.getNumSamples();
    const int addedLength = source.getNumSamples();

    juce::AudioBuffer<float> joined (channels, oldLength + addedLength);
    // A new AudioBuffer holds undefined samples. Clearing it gives silence in the added part of
    // channels that source lacks.
    joined.clear();

    for (int ch = 0; ch < channels; ++ch)
    {
        if (oldLength > 0)
            joined.copyFrom (ch, 0, destination, ch, 0, oldLength);
        if (ch < source.getNumChannels() && addedLength > 0)
            joined.copyFrom (ch, oldLength, source, ch, 0, addedLength);
    }

    // destination is replaced only once joined is complete, so source may be the same buffer.
    destination.makeCopyOf (joined);
}

namespace
{
    // Maps [0, 1) to [-1, 1): 0.75 becomes 0.5. The generator is passed in so that channels
    // continue one sequence instead of repeating the same noise.
    void fillChannel (float* samples, int numSamples, juce::Random& random) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = 2.0f * random.nextFloat() - 1.0f;
    }
} // namespace

void fillWithWhiteNoise (juce::AudioBuffer<float>& buffer)
{
    juce::Random random;
    random.setSeedRandomly();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        fillChannel (buffer.getWritePointer (ch), buffer.getNumSamples(), random); // also marks the buffer not clear
}

void fillWithWhiteNoise (const juce::dsp::AudioBlock<float>& block)
{
    juce::Random random;
    random.setSeedRandomly();
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        fillChannel (block.getChannelPointer (ch), (int) block.getNumSamples(), random);
}

void copyAdaptingChannels (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination)
{
    const int n = source.getNumSamples();
    if (n != destination.getNumSamples())
        return;

    const int sourceChannels = source.getNumChannels();
    const int destinationChannels = destination.getNumChannels();

    if (sourceChannels == destinationChannels || sourceChannels == 1)
    {
        for (int ch = 0; ch < destinationChannels; ++ch)
        {
            if (source.hasBeenCleared())
                destination.clear (ch, 0, n);
            else
                destination.copyFrom (ch, 0, source, sourceChannels == 1 ? 0 : ch, 0, n);
        }
        return;
    }

    // addFrom sums onto what is there, so the mono mix needs a zeroed start. Other mismatches,
    // such as 2 channels into 6, end here as silence.
    destination.clear();
    if (destinationChannels == 1 && sourceChannels > 1)
    {
        for (int ch = 0; ch < sourceChannels; ++ch)
            destination.addFrom (0, 0, source, ch, 0, n);
        // Turns the sum into the average: 0.2 and 0.6 add up to 0.8, and times 1/2 give 0.4.
        destination.applyGain (1.0f / (float) sourceChannels);
    }
}

void normaliseChannels (const juce::dsp::AudioBlock<float>& block, std::optional<float> maxGain)
{
    const auto n = block.getNumSamples();
    if (n == 0)
        return;

    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        auto* x = block.getChannelPointer (ch);
        float sum = 0.0f, sumOfSquares = 0.0f;
        for (size_t i = 0; i < n; ++i)
        {
            sum += x[i];
            sumOfSquares += x[i] * x[i];
        }
        const float mean = sum / (float) n;
        // Mean of the squares minus the square of the mean. Samples 1 and 3 give 10 / 2 - 4 = 1,
        // so the gain is 1 and they become -1 and 1. Rounding can push the result slightly below
        // zero, which the tests for a positive variance allow for.
        const float variance = sumOfSquares / (float) n - mean * mean;

        // A constant channel has no deviation to scale: 1 / sqrt (0) would turn it into NaN.
        float gain = variance > 0.0f ? 1.0f / std::sqrt (variance) : 1.0f;
        // The limit can lower the computed gain but not raise it: a variance of 0.0001 asks for
        // 100, and a maxGain of 10 reduces that to 10.
        if (maxGain.has_value() && (variance <= 0.0f || *maxGain < gain))
            gain = *maxGain;
        if (gain == 0.0f)
            continue;

        for (size_t i = 0; i < n; ++i)
            x[i] = (x[i] - mean) * gain;
    }
}
} // namespace qv_dsp
