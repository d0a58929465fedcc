#pragma once

#include <juce_dsp/juce_dsp.h>

namespace qv_dsp
{
/** Copies between blocks of equal length: channel by channel when the layouts match, a mono
    source into every channel, many channels into mono as their average; any other layout
    leaves the destination silent. Blocks of different lengths are left alone. Never allocates. */
void copyBlockAdaptingChannels (const juce::dsp::AudioBlock<float>& source, juce::dsp::AudioBlock<float>& destination) noexcept;
} // namespace qv_dsp
