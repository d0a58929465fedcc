#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace qv_ml
{
/** For every channel of the buffer, the first channel bit for bit equal to it (its own index
    when no earlier one is). A filter that treats channels alike and on its own runs only on
    the channels that are their own first, and copies their results to the rest. */
std::vector<int> firstEqualChannels (const juce::AudioBuffer<float>& buffer);
} // namespace qv_ml
