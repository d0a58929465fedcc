#pragma once

#include <juce_core/juce_core.h>

namespace qv_test
{
/** The whole content of a file (empty when it cannot be read). */
juce::MemoryBlock bytesOf (const juce::File& file);

/** Every path below the folder relative to it (only its own children unless `recursive`),
    links not followed, sorted and joined with "|": shows leftovers such as temporary files. */
juce::String namesBelow (const juce::File& folder, bool recursive = true);
} // namespace qv_test
