/*
 * Reduces a block, a buffer or a whole source to one level. getLoudness chooses the measure, and
 * getBufferLoudness and the block form of getMeanAbsoluteLevel only wrap their input and forward
 * to it. getSourceLoudness pulls its source block by block: ebuR128 feeds one meter throughout,
 * since gating needs the whole history, while the other types combine one level per block. No
 * state outlives a call, apart from the position of the source that was read.
 */
#include "Loudness.h"

#include "LoudnessMeter.h"

#include <cmath>

namespace qv_dsp
{
namespace
{
    float levelFromLufs (float lufs) noexcept
    {
        // The meter's -300 for "no value" falls under the cut and becomes exactly 0; -20 LUFS
        // gives 10^-1 = 0.1.
        return lufs > -100.0f ? std::pow (10.0f, lufs * 0.05f) : 0.0f;
    }

    // Takes the root per channel and then averages the roots, which differs from pooling all
    // samples: constant channels of 1.0 and 0.0 give 0.5, not 0.707. Both divisions rely on
    // getLoudness having turned away empty blocks.
    float rmsOf (const juce::dsp::AudioBlock<const float>& block)
    {
        const auto channels = (int) block.getNumChannels();
        const auto n = (int) block.getNumSamples();
        double total = 0.0;
        int ch = 0;
        // Two channels in one pass: each sum keeps its own order, and the two chains of
        // additions overlap instead of waiting on each other.
        for (; ch + 1 < channels; ch += 2)
        {
            const auto* x = block.getChannelPointer ((size_t) ch);
            const auto* y = block.getChannelPointer ((size_t) ch + 1);
            double sumX = 0.0, sumY = 0.0;
            for (int i = 0; i < n; ++i)
            {
                sumX += (double) (x[i] * x[i]);
                sumY += (double) (y[i] * y[i]);
            }
            total += std::sqrt (sumX / n);
            total += std::sqrt (sumY / n);
        }
        // Picks up the last channel of an odd count, or the only one of a mono block.
        for (; ch < channels; ++ch)
        {
            const auto* x = block.getChannelPointer ((size_t) ch);
            double sum = 0.0;
            for (int i = 0; i < n; ++i)
                sum += (double) (x[i] * x[i]);
            total += std::sqrt (sum / n);
        }
        return (float) (total / channels);
    }
} // namespace

float getLoudness (const juce::dsp::AudioBlock<const float>& block, LoudnessType type, std::optional<double> sampleRate)
{
    const auto channels = (int) block.getNumChannels();
    const auto n = (int) block.getNumSamples();
    // Samples without channels are nothing to measure either (and would divide by zero).
    if (n <= 0 || channels <= 0)
        return 0.0f;

    switch (type)
    {
        case LoudnessType::rms: return rmsOf (block);

        case LoudnessType::peak:
        {
            // The negated minimum makes negative swings count: samples between -0.8 and 0.5 give
            // 0.8.
            float peak = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
                peak = juce::jmax (peak, juce::FloatVectorOperations::findMaximum (block.getChannelPointer ((size_t) ch), n),
                                   -juce::FloatVectorOperations::findMinimum (block.getChannelPointer ((size_t) ch), n));
            return peak;
        }

        case LoudnessType::meanAbsolute:
        {
            double sum = 0.0;
            for (int ch = 0; ch < channels; ++ch)
            {
                const auto* x = block.getChannelPointer ((size_t) ch);
                for (int i = 0; i < n; ++i)
                    sum += std::abs (x[i]);
            }
            // Widening channels first keeps the product out of int, where a long block could
            // overflow.
            return (float) (sum / ((double) channels * n));
        }

        case LoudnessType::ebuR128:
        {
            // Written as a negated comparison so that a NaN rate is rejected too; `<= 0.0` would
            // let it through.
            if (! sampleRate.has_value() || ! (*sampleRate > 0.0))
                return 0.0f;
            // AudioBuffer cannot refer to const samples, hence the copy. It allocates, as does
            // prepare below, so this case is unsuited to a real-time thread.
            juce::AudioBuffer<float> copy (channels, n);
            for (int ch = 0; ch < channels; ++ch)
                copy.copyFrom (ch, 0, block.getChannelPointer ((size_t) ch), n);
            LoudnessMeter meter;
            meter.reset();
            meter.prepare (*sampleRate, channels, n, 100);
            meter.setFreezeLoudnessRangeOnSilence (false);
            meter.processBlock (copy);
            // The first gating block needs four full 100 ms steps, so input shorter than about 400
            // ms ends up as 0.
            return levelFromLufs (meter.getIntegratedLoudness());
        }
    }
    return 0.0f;
}

float getBufferLoudness (const juce::AudioBuffer<float>& buffer, LoudnessType type, std::optional<double> sampleRate)
{
    return getLoudness (juce::dsp::AudioBlock<const float> (buffer), type, sampleRate);
}

float getSourceLoudness (juce::PositionableAudioSource* source, int numChannels, LoudnessType type, std::optional<double> sampleRate)
{
    // A rate is required for every type here because prepareToPlay takes one; getLoudness needs it
    // for ebuR128 alone.
    if (source == nullptr || ! sampleRate.has_value() || ! (*sampleRate > 0.0) || numChannels <= 0)
        return 0.0f;

    constexpr int blockSize = 16384;
    source->prepareToPlay (blockSize, *sampleRate);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);

    LoudnessMeter meter;
    if (type == LoudnessType::ebuR128)
    {
        meter.reset();
        meter.prepare (*sampleRate, numChannels, blockSize, 100);
        meter.setFreezeLoudnessRangeOnSilence (false);
    }

    double sum = 0.0;
    float peak = 0.0f;
    int numBlocks = 0;
    const auto total = source->getTotalLength();
    for (juce::int64 consumed = 0; consumed < total;)
    {
        const auto count = (int) juce::jmin ((juce::int64) blockSize, total - consumed);
        // Shrinks the buffer to the samples really read, without reallocating, so the tail of an
        // earlier block is not measured: a total of 40000 arrives as 16384, 16384 and 7232.
        buffer.setSize (numChannels, count, false, false, true);
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, count));
        consumed += count;

        if (type == LoudnessType::ebuR128)
            meter.processBlock (buffer);
        else
        {
            const auto value = getBufferLoudness (buffer, type, sampleRate);
            sum += value;
            peak = juce::jmax (peak, value);
            ++numBlocks;
        }
    }

    switch (type)
    {
        // Each block weighs the same, however short the last one is, and rms is a mean of block
        // levels: blocks at 1.0 and 0.0 give 0.5.
        case LoudnessType::rms:
        case LoudnessType::meanAbsolute: return numBlocks > 0 ? (float) (sum / numBlocks) : 0.0f; // an empty source has no level
        case LoudnessType::peak: return peak;
        case LoudnessType::ebuR128: return levelFromLufs (meter.getIntegratedLoudness());
    }
    return 0.0f;
}

float getMeanAbsoluteLevel (const juce::dsp::AudioBlock<float>& block)
{
    // The rate can stay empty because meanAbsolute does not read it.
    return getLoudness (juce::dsp::AudioBlock<const float> (block), LoudnessType::meanAbsolute, {});
}

// All channels have the same length, so the mean of their means equals the block overload's pooled
// mean, apart from rounding.
float getMeanAbsoluteLevel (const juce::AudioBuffer<float>& buffer)
{
    const auto channels = buffer.getNumChannels();
    const auto n = buffer.getNumSamples();
    if (channels <= 0 || n <= 0)
        return 0.0f;
    double total = 0.0;
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* x = buffer.getReadPointer (ch);
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += std::abs (x[i]);
        total += sum / n;
    }
    return (float) (total / channels);
}

float getPeakLevelDb (const juce::AudioBuffer<float>& buffer)
{
    // The buffer's own cleared flag answers for silence without a scan of the samples.
    if (buffer.hasBeenCleared() || buffer.getNumSamples() <= 0)
        return -100.0f;
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = juce::jmax (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    if (peak <= 0.0f)
        return -100.0f;
    // The check above keeps log10 away from zero. A peak of 0.5 gives about -6.02, while 0.000001
    // would give -120 and is raised to -100.
    return juce::jmax (-100.0f, 20.0f * std::log10 (peak));
}
} // namespace qv_dsp
