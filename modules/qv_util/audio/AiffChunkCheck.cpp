#include "AiffChunkCheck.h"

namespace qv_util
{
namespace
{
constexpr int chunkId (const char (&name)[5]) noexcept
{
    // As JUCE compares them: the four bytes read as a little-endian integer.
    return (int) ((juce::uint32) (juce::uint8) name[0] | ((juce::uint32) (juce::uint8) name[1] << 8)
                  | ((juce::uint32) (juce::uint8) name[2] << 16) | ((juce::uint32) (juce::uint8) name[3] << 24));
}

/** Whether the entries of a marker or comment chunk, texts included, end inside the chunk
    (the reader reads them one after another, whatever the chunk's length says). */
bool entriesFit (juce::InputStream& stream, bool markers, juce::int64 chunkEnd)
{
    if (stream.getPosition() + 2 > chunkEnd)
        return false;

    const int count = (juce::uint16) stream.readShortBigEndian();

    for (int i = 0; i < count; ++i)
    {
        juce::int64 textBytes = 0;

        if (markers)
        {
            // id, position, then a counted text padded to an even length with its count
            if (stream.getPosition() + 7 > chunkEnd || ! stream.setPosition (stream.getPosition() + 6))
                return false;
            const auto length = (juce::int64) (juce::uint8) stream.readByte();
            textBytes = length + ((length & 1) == 0 ? 1 : 0);
        }
        else
        {
            // time stamp, marker id, then a text padded to an even length
            if (stream.getPosition() + 8 > chunkEnd || ! stream.setPosition (stream.getPosition() + 6))
                return false;
            const auto length = (juce::int64) (juce::uint16) stream.readShortBigEndian();
            textBytes = length + (length & 1);
        }

        const auto next = stream.getPosition() + textBytes;

        if (next > chunkEnd || ! stream.setPosition (next))
            return false;
    }

    return true;
}

bool walkChunks (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();

    if (total < 12 || stream.readInt() != chunkId ("FORM"))
        return true; // not AIFF at all: the reader refuses it by itself

    const auto formEnd = juce::jmin (total, stream.getPosition() + (juce::int64) (juce::uint32) stream.readIntBigEndian());
    const auto type = stream.readInt();

    if (type != chunkId ("AIFF") && type != chunkId ("AIFC"))
        return true;

    while (stream.getPosition() + 8 <= formEnd)
    {
        const auto id = stream.readInt();
        const auto length = (juce::int64) (juce::uint32) stream.readIntBigEndian();
        const auto start = stream.getPosition();

        // The sound data of a cut-off file may claim more than is left; the reader reads only
        // what is there, and nothing can follow it. Every other chunk is read whole, so it
        // must fit.
        if (start + length > total)
            return id == chunkId ("SSND");

        if ((id == chunkId ("MARK") || id == chunkId ("COMT")) && ! entriesFit (stream, id == chunkId ("MARK"), start + length))
            return false;

        const auto next = start + length + (length & 1);

        if (! stream.setPosition (next))
            return false;
    }

    return true;
}
} // namespace

AudioDataChunk findAiffSoundData (juce::InputStream& stream)
{
    const auto origin = stream.getPosition();
    AudioDataChunk data;

    if (stream.readInt() == chunkId ("FORM"))
    {
        // As the reader walks: up to the end the FORM header names.
        const auto end = stream.getPosition() + 4 + (juce::int64) stream.readIntBigEndian();
        const auto type = stream.readInt();

        while ((type == chunkId ("AIFF") || type == chunkId ("AIFC")) && stream.getPosition() < end && ! stream.isExhausted())
        {
            const auto id = stream.readInt();
            const auto length = (juce::int64) (juce::uint32) stream.readIntBigEndian();
            const auto start = stream.getPosition();

            // The samples follow an offset and a block size.
            if (id == chunkId ("SSND"))
                data = { start + 8 + (juce::int64) stream.readIntBigEndian(), (juce::uint64) length };

            const auto next = start + length;
            stream.setPosition (next + (next & 1));
        }
    }

    stream.setPosition (origin);
    return data;
}

bool aiffChunksAreBounded (juce::InputStream& stream)
{
    const auto start = stream.getPosition();
    const bool bounded = walkChunks (stream);
    stream.setPosition (start);
    return bounded;
}
} // namespace qv_util
