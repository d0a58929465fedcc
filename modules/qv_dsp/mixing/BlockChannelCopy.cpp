/*
 * Picks a channel mapping by comparing the channel counts, after a check that the lengths match.
 */
#include "BlockChannelCopy.h"

namespace qv_dsp
{
void copyBlockAdaptingChannels (const juce::dsp::AudioBlock<float>& source, juce::dsp::AudioBlock<float>& destination) noexcept
{
    if (source.getNumSamples() != destination.getNumSamples())
        return;

    const auto sourceChannels = source.getNumChannels();
    const auto destinationChannels = destination.getNumChannels();

    if (sourceChannels == destinationChannels)
    {
        destination.copyFrom (source);
        return;
    }
    if (sourceChannels == 1)
    {
        for (size_t ch = 0; ch < destinationChannels; ++ch)
            destination.getSingleChannelBlock (ch).copyFrom (source);
        return;
    }

    // Serves two cases: a zero start for the mono sum, and the final silence for layouts such as 2
    // to 4 channels.
    destination.clear();
    if (destinationChannels == 1 && sourceChannels > 0)
    {
        for (size_t ch = 0; ch < sourceChannels; ++ch)
            destination.add (source.getSingleChannelBlock (ch));
        // Samples 0.5 and 0.25 sum to 0.75 and leave as 0.375.
        destination.multiplyBy (1.0f / (float) sourceChannels);
    }
}
} // namespace qv_dsp
