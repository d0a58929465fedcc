/*
 * Passes dry samples into a ring buffer, through a delay line if latency is allowed, then takes
 * them out, scales them and adds them to the scaled wet block. A push appends behind the numReady
 * samples and a mix consumes from readPosition, so each block needs its push before its mix.
 * updateVolumes derives the volume targets from mix and mixingRule, and the volumes glide there
 * over 50 ms; prepare and reset discard ready samples and end running glides.
 */
#include "DryWetMixerBase.h"

#include <cmath>

namespace qv_dsp
{
template <typename SampleType>
DryWetMixerBase<SampleType>::DryWetMixerBase()
    : DryWetMixerBase (0)
{
}

template <typename SampleType>
DryWetMixerBase<SampleType>::DryWetMixerBase (int maximumWetLatency)
    : dryDelayLine (juce::jmax (0, maximumWetLatency)), maximumWetLatencyInSamples (juce::jmax (0, maximumWetLatency))
{
    dryDelayLine.setDelay (SampleType (0));
    // The targets are set before reset, which snaps the volumes to them, so the first block starts
    // without a glide.
    updateVolumes();
    reset();
}

template <typename SampleType>
void DryWetMixerBase<SampleType>::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    dryDelayLine.prepare (spec);
    dryBuffer.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize);
    updateVolumes();
    reset();
}

template <typename SampleType>
void DryWetMixerBase<SampleType>::reset()
{
    dryVolume.reset (sampleRate, 0.05);
    wetVolume.reset (sampleRate, 0.05);
    dryDelayLine.reset();

    // A power of two lets positions wrap with a bit mask: a block size of 480 gives a ring of 512.
    // Before prepare the buffer is empty and the size is 1.
    fifoSize = juce::nextPowerOfTwo (juce::jmax (1, dryBuffer.getNumSamples()));
    readPosition = 0;
    numReady = 0;
    dryBuffer.setSize (dryBuffer.getNumChannels(), fifoSize, false, false, true);
}

template <typename SampleType>
void DryWetMixerBase<SampleType>::setWetMixProportion (SampleType proportion)
{
    mix = juce::jlimit (SampleType (0), SampleType (1), proportion);
    updateVolumes();
}

template <typename SampleType>
void DryWetMixerBase<SampleType>::setWetMixProportionAndJump (SampleType proportion) requires std::is_same_v<SampleType, float>
{
    setWetMixProportion (proportion);
    dryVolume.setCurrentAndTargetValue (dryVolume.getTargetValue());
    wetVolume.setCurrentAndTargetValue (wetVolume.getTargetValue());
}

template <typename SampleType>
void DryWetMixerBase<SampleType>::setMixingRule (int rule)
{
    mixingRule = rule;
    updateVolumes();
}

template <typename SampleType>
void DryWetMixerBase<SampleType>::setWetLatency (SampleType samples)
{
    // The delay line was built for this maximum, so longer latencies are cut to it; fractions of a
    // sample are kept.
    dryDelayLine.setDelay (juce::jlimit (SampleType (0), (SampleType) maximumWetLatencyInSamples, samples));
}

template <typename SampleType>
void DryWetMixerBase<SampleType>::updateVolumes()
{
    // mix is limited to 0 .. 1, so the square roots and fractional powers below see no negative
    // base. At mix 0.5 both volumes are 0.5 for linear and sin6dB, 1 for balanced, 0.707 for the 3
    // dB rules and 0.595 for the 4.5 dB rules.
    const auto m = mix;
    const auto halfPi = juce::MathConstants<SampleType>::halfPi;
    SampleType dry, wet;

    switch (mixingRule)
    {
        case linear:
            dry = SampleType (1) - m;
            wet = m;
            break;
        case balanced:
            dry = SampleType (2) * juce::jmin (SampleType (0.5), SampleType (1) - m);
            wet = SampleType (2) * juce::jmin (SampleType (0.5), m);
            break;
        case sin3dB:
            dry = std::sin (halfPi * (SampleType (1) - m));
            wet = std::sin (halfPi * m);
            break;
        case sin4p5dB:
            dry = std::pow (std::sin (halfPi * (SampleType (1) - m)), SampleType (1.5));
            wet = std::pow (std::sin (halfPi * m), SampleType (1.5));
            break;
        case sin6dB:
            dry = std::pow (std::sin (halfPi * (SampleType (1) - m)), SampleType (2));
            wet = std::pow (std::sin (halfPi * m), SampleType (2));
            break;
        case squareRoot3dB:
            dry = std::sqrt (SampleType (1) - m);
            wet = std::sqrt (m);
            break;
        case squareRoot4p5dB:
            dry = std::pow (std::sqrt (SampleType (1) - m), SampleType (1.5));
            wet = std::pow (std::sqrt (m), SampleType (1.5));
            break;
        default:
            // Half of balanced: mix 0.25 gives dry 0.5 and wet 0.25.
            dry = juce::jmin (SampleType (0.5), SampleType (1) - m);
            wet = juce::jmin (SampleType (0.5), m);
            break;
    }

    dryVolume.setTargetValue (dry);
    wetVolume.setTargetValue (wet);
}

template <typename SampleType>
void DryWetMixerBase<SampleType>::pushDrySamples (juce::dsp::AudioBlock<const SampleType> drySamples) noexcept
{
    // Only the free space is filled; dry samples beyond it are dropped.
    const int writable = juce::jmin ((int) drySamples.getNumSamples(), fifoSize - numReady);
    const int channels = juce::jmin ((int) drySamples.getNumChannels(), dryBuffer.getNumChannels());
    const int start = (readPosition + numReady) & (fifoSize - 1);
    const int first = juce::jmin (writable, fifoSize - start);
    // Each piece is ring position, block offset and length; the second covers the wrap. In a ring
    // of 512 with readPosition 480 and nothing ready, 480 samples split into 32 at position 480
    // and 448 at position 0.
    const int pieces[2][3] = { { start, 0, first }, { 0, first, writable - first } };

    for (const auto& piece : pieces)
    {
        const int destination = piece[0], offset = piece[1], length = piece[2];
        if (length <= 0)
            continue;
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* in = drySamples.getChannelPointer ((size_t) ch) + offset;
            auto* out = dryBuffer.getWritePointer (ch, destination);
            if (maximumWetLatencyInSamples == 0)
            {
                juce::FloatVectorOperations::copy (out, in, length);
            }
            else
            {
                for (int i = 0; i < length; ++i)
                {
                    dryDelayLine.pushSample (ch, in[i]);
                    out[i] = dryDelayLine.popSample (ch);
                }
            }
        }
    }
    numReady += writable;
}

template <typename SampleType>
void DryWetMixerBase<SampleType>::mixWetSamples (juce::dsp::AudioBlock<SampleType> wetSamples) noexcept
{
    wetSamples.multiplyBy (wetVolume);

    // With fewer dry samples ready than wet ones, the tail of the block stays wet only.
    const int k = juce::jmin ((int) wetSamples.getNumSamples(), numReady);
    const int channels = juce::jmin ((int) wetSamples.getNumChannels(), dryBuffer.getNumChannels());
    const int first = juce::jmin (k, fifoSize - readPosition);
    const int pieces[2][3] = { { readPosition, 0, first }, { 0, first, k - first } };

    for (const auto& piece : pieces)
    {
        const int source = piece[0], offset = piece[1], length = piece[2];
        if (length <= 0)
            continue;
        // One glide for all channels: the channels step together.
        auto block = juce::dsp::AudioBlock<SampleType> (dryBuffer).getSubsetChannelBlock (0, (size_t) channels).getSubBlock ((size_t) source, (size_t) length);
        // This scales the ring's own samples, which works because they are consumed right after
        // and not read again.
        block.multiplyBy (dryVolume);
        wetSamples.getSubsetChannelBlock (0, (size_t) channels).getSubBlock ((size_t) offset, (size_t) length).add (block);
    }
    readPosition = (readPosition + k) & (fifoSize - 1);
    numReady -= k;
}

// The members are defined here, so these instantiations supply the code other files link to; the
// double one leaves out setWetMixProportionAndJump, whose constraint it fails.
template class DryWetMixerBase<float>;
template class DryWetMixerBase<double>;
} // namespace qv_dsp
