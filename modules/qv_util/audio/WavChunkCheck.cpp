#include "WavChunkCheck.h"

namespace qv_util
{
namespace
{
constexpr int chunkId (const char (&name)[5]) noexcept
{
    return (int) ((juce::uint32) (juce::uint8) name[0] | ((juce::uint32) (juce::uint8) name[1] << 8)
                  | ((juce::uint32) (juce::uint8) name[2] << 16) | ((juce::uint32) (juce::uint8) name[3] << 24));
}

// Far more than any real file holds; a forged run of empty chunks is not walked to its end.
constexpr int maxChunks = 4096;

bool walkChunks (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    if (total < 12)
        return true; // too short for WAVE: the reader refuses it by itself

    const auto riff = stream.readInt();
    if (riff != chunkId ("RIFF") && riff != chunkId ("RF64"))
        return true;
    // The reader walks no further than the length the header gives (RF64 gives none here).
    const auto riffLength = (juce::int64) (juce::uint32) stream.readInt();
    const auto riffEnd = juce::jmin (total, stream.getPosition() + riffLength);
    if (stream.readInt() != chunkId ("WAVE"))
        return true;

    for (int chunks = 0; stream.getPosition() + 8 <= riffEnd; ++chunks)
    {
        if (chunks == maxChunks)
            return false;

        const auto id = stream.readInt();
        const auto length = (juce::int64) (juce::uint32) stream.readInt();
        const auto start = stream.getPosition();

        // The sample data of a cut-off (or RF64) file may claim more than is left; the reader
        // reads only what is there. Every other chunk is read whole, so it must fit.
        if (start + length > total)
            return id == chunkId ("data");

        if (! stream.setPosition (start + length + (length & 1)))
            return false;
    }
    return true;
}
} // namespace

bool wavChunksAreBounded (juce::InputStream& stream)
{
    const auto start = stream.getPosition();
    const bool bounded = walkChunks (stream);
    stream.setPosition (start);
    return bounded;
}
} // namespace qv_util
