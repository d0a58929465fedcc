/*
 * Puts all channels one after another into a single page block once they need
 * pageBlocks::minimumBytes, and leaves smaller buffers to juce::AudioBuffer's own allocation.
 */
#include "PagedAudioBuffer.h"

#include <vector>

namespace qv_util
{
PagedAudioBuffer::PagedAudioBuffer (int numChannels, int numSamples)
{
    jassert (numChannels >= 0 && numSamples >= 0);
    // Each channel starts on a 64-byte boundary, as the block does.
    const auto stride = (static_cast<std::size_t> (numSamples) + 15) & ~std::size_t { 15 };
    // Two channels of 1,000 samples have a stride of 1,008 and take 8,064 bytes.
    const auto bytes = static_cast<std::size_t> (numChannels) * stride * sizeof (float);
    if (bytes < pageBlocks::minimumBytes)
    {
        audio.setSize (numChannels, numSamples);
        return;
    }

    block.reset (pageBlocks::take (bytes));
    std::vector<float*> channels (static_cast<std::size_t> (numChannels));
    for (std::size_t ch = 0; ch < channels.size(); ++ch)
        channels[ch] = static_cast<float*> (block.get()) + ch * stride;
    // JUCE copies the channel pointers, so the vector may go; the samples stay in the block.
    audio.setDataToReferTo (channels.data(), numChannels, numSamples);
}

PagedAudioBuffer PagedAudioBuffer::copyOf (const juce::AudioBuffer<float>& source)
{
    PagedAudioBuffer copy (source.getNumChannels(), source.getNumSamples());
    // clear() also carries over the cleared flag, which copying zeros would lose.
    if (source.hasBeenCleared())
        copy->clear();
    else
        for (int ch = 0; ch < source.getNumChannels(); ++ch)
            copy->copyFrom (ch, 0, source, ch, 0, source.getNumSamples());
    return copy;
}
} // namespace qv_util
