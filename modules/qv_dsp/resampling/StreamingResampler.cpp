/*
 * Turns input blocks at one sample rate into output blocks at another. prepare builds one
 * resampler per channel, the work buffers and the ring; until it has succeeded, process returns
 * false and reset does nothing. process pushes the input through the resamplers into the ring,
 * then takes a block out only if the ring holds a whole one, so the caller need not follow how
 * many samples each resampler call yields.
 */
#include "StreamingResampler.h"

#include <cmath>
#include <stdexcept>

namespace qv_dsp
{
void StreamingResampler::prepare (double newSourceRate, double newTargetRate, int newMaxBlockSize, int channels)
{
    // Rates come from files and hosts; a bad one must not reach the resampler.
    if (! (newSourceRate > 0.0 && newTargetRate > 0.0) || newMaxBlockSize <= 0 || channels <= 0)
        throw std::invalid_argument ("Invalid number of channels or buffer size");

    sourceRate = newSourceRate;
    targetRate = newTargetRate;
    maxBlockSize = newMaxBlockSize;
    numChannels = channels;
    // Cleared first and set again only at the end: if an allocation below throws, the object stays
    // unprepared and process will not touch half-built state.
    prepared = false;

    resamplers.clear();
    for (int ch = 0; ch < numChannels; ++ch)
        resamplers.push_back (std::make_unique<SoxrResampler> (sourceRate, targetRate, maxBlockSize));

    const auto maxOut = resamplers.front()->getMaxOutLen (maxBlockSize);
    ringCapacity = 8 * maxOut;
    ring = std::make_unique<AudioRingBuffer> (numChannels, ringCapacity);

    inputWork.assign ((size_t) maxBlockSize, 0.0);
    if (outputWork.getNumChannels() != numChannels || outputWork.getNumSamples() != maxOut)
        outputWork.setSize (numChannels, maxOut, false, false, false);
    prepared = true;
}

void StreamingResampler::reset()
{
    if (! prepared)
        return;
    for (auto& r : resamplers)
        r->clear();
    // A playback jump resets on the audio thread: keep the ring's memory.
    ring->clear();
}

bool StreamingResampler::process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output) noexcept
{
    if (! prepared)
        return false;

    const auto length = input.getNumSamples();
    const auto channels = juce::jmin (input.getNumChannels(), numChannels);

    // inputWork holds maxBlockSize samples, so longer input is cut up: 1200 samples with a
    // maxBlockSize of 512 go through as 512, 512 and 176.
    for (int start = 0; start < length; start += maxBlockSize)
    {
        const auto count = juce::jmin (maxBlockSize, length - start);
        int produced = 0;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // A channel the input lacks is resampled as silence so all channels stay in step.
            const auto* x = ch < channels ? input.getReadPointer (ch, start) : nullptr;
            for (int i = 0; i < count; ++i)
                inputWork[(size_t) i] = x != nullptr ? (double) x[i] : 0.0;
            double* out = nullptr;
            const auto made = resamplers[(size_t) ch]->process (inputWork.data(), count, out);
            if (ch == 0)
                produced = juce::jmin (made, outputWork.getNumSamples());
            auto* dest = outputWork.getWritePointer (ch);
            for (int i = 0; i < produced && i < made; ++i)
                dest[i] = (float) out[i];
        }
        if (produced > 0)
            ring->write (outputWork.getArrayOfReadPointers(), numChannels, produced);
    }

    // The input has already been consumed here. A ring that is too short is not read, so its
    // samples count towards the next call.
    if (! ring->hasAtLeast (output.getNumSamples()))
    {
        if (! output.hasBeenCleared())
            output.clear();
        return false;
    }

    ring->read (output, output.getNumSamples());
    return true;
}

// Counts what the ring already holds. With 480 wanted and 100 ready, 380 are missing, which from
// 44100 to 48000 Hz takes 380 * 44100 / 48000 = 349.125 input samples.
double StreamingResampler::getInputNeededForOutput (double outputCount) const noexcept
{
    const auto ready = ring != nullptr ? ring->getNumReady() : 0;
    const auto missing = (int) (outputCount - ready);
    return missing > 0 ? missing * sourceRate / targetRate : 0.0;
}

int StreamingResampler::getInputLatency() const noexcept
{
    return resamplers.empty() ? 0 : resamplers.front()->getInputLatency();
}

int StreamingResampler::getOutputLatency() const noexcept
{
    if (resamplers.empty())
        return 0;
    return (int) std::nearbyint ((double) getInputLatency() * targetRate / sourceRate);
}
} // namespace qv_dsp
