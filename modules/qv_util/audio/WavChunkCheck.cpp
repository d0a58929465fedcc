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

/** Calls visit (id, start, length) for each chunk, walking as JUCE's WAV reader walks: up to
    the end the RIFF header names, or for RF64 its ds64 chunk, whose data size stands for the
    data chunk's. Puts the stream's position back. */
template <typename Visit>
void visitWavChunks (juce::InputStream& stream, Visit&& visit)
{
    const auto origin = stream.getPosition();
    const auto riff = stream.readInt();
    const auto riffLength = (juce::uint64) (juce::uint32) stream.readInt();
    const bool rf64 = riff == chunkId ("RF64");

    if ((riff == chunkId ("RIFF") || rf64) && stream.readInt() == chunkId ("WAVE"))
    {
        auto end = (juce::int64) riffLength + 8;
        juce::uint64 rf64DataBytes = 0;
        const auto ds64Start = stream.getPosition();

        if (rf64 && stream.readInt() == chunkId ("ds64"))
        {
            const auto length = (juce::int64) (juce::uint32) stream.readInt();
            end = stream.readInt64() + 8;
            rf64DataBytes = (juce::uint64) stream.readInt64();
            stream.setPosition (ds64Start + 8 + length + (length & 1));
        }
        else if (rf64)
        {
            end = 0; // the reader finds nothing either
        }

        for (int chunks = 0; chunks < maxChunks && stream.getPosition() < end && ! stream.isExhausted(); ++chunks)
        {
            const auto id = stream.readInt();
            const auto length = (juce::int64) (juce::uint32) stream.readInt();
            const auto start = stream.getPosition();
            const bool sizedByDs64 = rf64 && id == chunkId ("data") && rf64DataBytes > 0;
            visit (id, start, sizedByDs64 ? rf64DataBytes : (juce::uint64) length);
            stream.setPosition (start + length + (length & 1));
        }
    }

    stream.setPosition (origin);
}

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

AudioDataChunk findWavDataChunk (juce::InputStream& stream)
{
    AudioDataChunk data;
    visitWavChunks (stream,
                    [&] (int id, juce::int64 start, juce::uint64 length)
                    {
                        if (id == chunkId ("data"))
                            data = { start, length };
                    });
    return data;
}

bool holdsSixtyFourBitFloats (juce::InputStream& stream)
{
    bool doubles = false;
    visitWavChunks (stream,
                    [&] (int id, juce::int64, juce::uint64 length)
                    {
                        if (id != chunkId ("fmt ") || length < 16)
                            return;
                        const auto tag = (juce::uint16) stream.readShort();
                        stream.skipNextBytes (12);
                        const auto bits = stream.readShort();
                        // WAVE_FORMAT_IEEE_FLOAT, or the extensible format (whose sub-format the
                        // reader takes only as integers or 32-bit floats)
                        doubles = bits == 64 && (tag == 3 || tag == 0xfffe);
                    });
    return doubles;
}

bool wavChunksAreBounded (juce::InputStream& stream)
{
    const auto start = stream.getPosition();
    const bool bounded = walkChunks (stream);
    stream.setPosition (start);
    return bounded;
}
} // namespace qv_util
