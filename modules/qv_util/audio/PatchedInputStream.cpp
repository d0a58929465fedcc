/*
 * Passes a source stream through and lays the patches over the bytes in the caller's buffer,
 * leaving the source as it is. The helpers build patch bytes in a fixed order on any machine.
 */
#include "PatchedInputStream.h"

namespace qv_util
{
PatchedInputStream::PatchedInputStream (std::unique_ptr<juce::InputStream> sourceToRead, std::vector<HeaderPatch> patchesToApply)
    : source (std::move (sourceToRead)), patches (std::move (patchesToApply))
{
}

int PatchedInputStream::read (void* destination, int bytes)
{
    // Taken before the read, which moves it.
    const auto from = source->getPosition();
    const auto got = source->read (destination, bytes);

    for (const auto& patch : patches)
    {
        const auto patchEnd = patch.position + (juce::int64) patch.bytes.getSize();
        // A read of 100 bytes from 0 takes bytes 98 and 99 of a 4-byte patch at 98; the next read
        // takes the other two. A read that got nothing leaves an empty range.
        const auto start = juce::jmax (from, patch.position), end = juce::jmin (from + (juce::int64) got, patchEnd);
        if (start < end)
            std::memcpy (static_cast<char*> (destination) + (start - from),
                         static_cast<const char*> (patch.bytes.getData()) + (start - patch.position), (size_t) (end - start));
    }
    return got;
}

juce::MemoryBlock littleEndianBytes (juce::uint32 value)
{
    const auto little = juce::ByteOrder::swapIfBigEndian (value);
    return { &little, sizeof (little) };
}

juce::MemoryBlock littleEndianBytes (juce::uint64 value)
{
    const auto little = juce::ByteOrder::swapIfBigEndian (value);
    return { &little, sizeof (little) };
}

juce::MemoryBlock bigEndianBytes (juce::uint32 value)
{
    // 1 becomes 00 00 00 01.
    const auto big = juce::ByteOrder::swapIfLittleEndian (value);
    return { &big, sizeof (big) };
}
} // namespace qv_util
