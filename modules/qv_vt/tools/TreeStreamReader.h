#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace qv_vt
{
/** Reads a tree in JUCE's ValueTree stream format from bytes that came from outside (a file
    another program may have written).

    juce::ValueTree::readFromStream trusts the counts and sizes it reads: a corrupt count
    reserves gigabytes or loops for billions of steps. This walks the bytes first and checks
    every count and size against the bytes that remain (and the nesting depth), so a malformed
    stream gives an invalid tree and nothing larger than the input is ever allocated.
*/
[[nodiscard]] juce::ValueTree readTreeFromBytes (const void* data, size_t numBytes);
} // namespace qv_vt
