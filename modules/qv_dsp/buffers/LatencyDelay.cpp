/*
 * Copies each block aside before running it through a delay line whose length matches the latency
 * told to the owner. prepare has to come before process, since it sizes the copy; setLatency may
 * change the delay between blocks.
 */
#include "LatencyDelay.h"

namespace qv_dsp
{
LatencyDelay::LatencyDelay (juce::AudioProcessor* processor)
    : owner (processor)
{
    delayLine.setDelay (0.0f);
}

void LatencyDelay::prepare (const juce::dsp::ProcessSpec& spec)
{
    delayLine.prepare (spec);
    if (undelayed.getNumChannels() != (int) spec.numChannels || undelayed.getNumSamples() != (int) spec.maximumBlockSize)
    {
        undelayed.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize);
        undelayed.clear();
    }
}

void LatencyDelay::setLatency (int samples)
{
    samples = juce::jlimit (0, maximumLatency, samples);
    // An unchanged value ends here, so the owner is told only of real changes. A request for 50000
    // counts as 44100 after the clamp.
    if ((int) delayLine.getDelay() == samples)
        return;

    if (owner != nullptr)
        owner->setLatencySamples (samples);
    delayLine.setDelay ((float) samples);
}

juce::dsp::AudioBlock<float> LatencyDelay::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto n = juce::jmin (block.getNumSamples(), (size_t) undelayed.getNumSamples());
    // The view points into undelayed, so the next process call overwrites what the caller holds.
    juce::dsp::AudioBlock<float> result (undelayed.getArrayOfWritePointers(), (size_t) undelayed.getNumChannels(), 0, n);
    result.copyFrom (block.getSubBlock (0, n)); // getArrayOfWritePointers marked the buffer not clear

    if (delayLine.getDelay() == 0.0f)
        return result;

    const auto channels = juce::jmin (block.getNumChannels(), (size_t) undelayed.getNumChannels());
    for (size_t ch = 0; ch < channels; ++ch)
    {
        auto* x = block.getChannelPointer (ch);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            // Pushing before popping makes a delay of 3 return the sample pushed three steps
            // earlier.
            delayLine.pushSample ((int) ch, x[i]);
            x[i] = delayLine.popSample ((int) ch);
        }
    }
    return result;
}
} // namespace qv_dsp
