#include "FloatWavHeader.h"

#include <cstring>

namespace qv_dsp
{
namespace
{
    // RIFF header (12), then JUCE's "JUNK" chunk of 52 bytes, then its 16-byte "fmt ".
    constexpr juce::int64 junkOffset = 12;
    constexpr int junkSize = 52;
    constexpr juce::int64 formatOffset = junkOffset + 8 + junkSize;
    constexpr int plainFormatSize = 16;
    constexpr int floatFormatTag = 3;

    // The same 84 bytes afterwards: "JUNK" of 38, "fmt " of 18, "fact" of 4.
    constexpr int newJunkSize = junkSize - 2 - 12;

    int readLittleEndianInt (const juce::uint8* p) noexcept
    {
        return (int) juce::ByteOrder::littleEndianInt (p);
    }

    bool hasId (const juce::uint8* p, const char* id) noexcept
    {
        return std::memcmp (p, id, 4) == 0;
    }
} // namespace

bool completeFloatWavHeader (const juce::File& file)
{
    juce::uint8 head[formatOffset + 8 + plainFormatSize + 8] {};

    {
        juce::FileInputStream in (file);
        if (! in.openedOk() || in.read (head, (int) sizeof (head)) != (int) sizeof (head))
            return false;
    }

    const auto* format = head + formatOffset;
    const auto* data = format + 8 + plainFormatSize;
    if (! hasId (head, "RIFF") || ! hasId (head + 8, "WAVE") || ! hasId (head + junkOffset, "JUNK")
        || readLittleEndianInt (head + junkOffset + 4) != junkSize || ! hasId (format, "fmt ")
        || readLittleEndianInt (format + 4) != plainFormatSize
        || juce::ByteOrder::littleEndianShort (format + 8) != floatFormatTag)
        return false;

    const auto blockAlign = (int) juce::ByteOrder::littleEndianShort (format + 20);
    if (blockAlign <= 0 || ! hasId (data, "data"))
        return false;

    const auto frames = (juce::uint32) juce::ByteOrder::littleEndianInt (data + 4) / (juce::uint32) blockAlign;

    juce::MemoryOutputStream header;
    header.write ("JUNK", 4);
    header.writeInt (newJunkSize);
    header.writeRepeatedByte (0, (size_t) newJunkSize);
    header.write ("fmt ", 4);
    header.writeInt (plainFormatSize + 2);
    header.write (format + 8, (size_t) plainFormatSize);
    header.writeShort (0); // no extension
    header.write ("fact", 4);
    header.writeInt (4);
    header.writeInt ((int) frames);
    jassert (header.getDataSize() == (size_t) (formatOffset + 8 + plainFormatSize - junkOffset));

    // Unbuffered, so the write's status tells without a flush: JUCE's flush waits for the disk
    // (fsync), which on a busy disk took a second for one cache file, and what called this
    // (a thread that the host's calls stop) waited with it. The file is no more durable than
    // the rest of its bytes, which nothing syncs either.
    juce::FileOutputStream out (file, 0);
    if (! out.openedOk() || ! out.setPosition (junkOffset))
        return false;

    return out.write (header.getData(), header.getDataSize()) && out.getStatus().wasOk();
}
} // namespace qv_dsp
