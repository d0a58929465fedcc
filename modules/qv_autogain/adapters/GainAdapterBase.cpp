/*
 * Keeps a copy of the latest reference block, so that a subclass can compare it with the target
 * block in process.
 */
#include "GainAdapterBase.h"

namespace qv_autogain
{
void GainAdapterBase::prepare (const juce::dsp::ProcessSpec& spec)
{
    reference.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize, true, false, false);
    prepareAdapter (spec);
}

void GainAdapterBase::setReference (const juce::dsp::AudioBlock<float>& block)
{
    // Samples past the end of a shorter block keep their earlier values.
    const auto channels = juce::jmin ((size_t) reference.getNumChannels(), block.getNumChannels());
    const auto samples = juce::jmin ((size_t) reference.getNumSamples(), block.getNumSamples());

    for (size_t c = 0; c < channels; ++c)
        reference.copyFrom ((int) c, 0, block.getChannelPointer (c), (int) samples);
}
} // namespace qv_autogain
