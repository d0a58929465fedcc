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

// JUCE's reader converts through a buffer of this many bytes, a whole frame at a time: a frame
// larger than it is read as no frames, over and over.
constexpr int readerBufferBytes = 480 * 3 * 4;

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

/** One chunk as the reader meets it: its id, where its body starts and the length it names. */
struct AiffChunk
{
    int id = 0;
    juce::int64 start = 0;
    juce::int64 length = 0;
};

/** Calls visit (chunk) for each chunk, walking exactly as JUCE's AIFF reader walks: while the
    position is before the end the FORM header names (a signed size, as the reader reads it),
    stopping at a chunk it does not read once it has its version, format and sound data, or
    once the stream is exhausted. visit returns false to stop. Puts the stream's position back. */
template <typename Visit>
void visitAiffChunks (juce::InputStream& stream, Visit&& visit)
{
    const auto origin = stream.getPosition();

    if (stream.readInt() == chunkId ("FORM"))
    {
        const auto formLength = stream.readIntBigEndian();
        const auto end = stream.getPosition() + (juce::int64) formLength;
        const auto type = stream.readInt();
        bool version = false, format = false, sound = false;

        while ((type == chunkId ("AIFF") || type == chunkId ("AIFC")) && stream.getPosition() < end)
        {
            AiffChunk chunk;
            chunk.id = stream.readInt();
            chunk.length = (juce::int64) (juce::uint32) stream.readIntBigEndian();
            chunk.start = stream.getPosition();
            const auto chunkEnd = chunk.start + chunk.length;

            version = version || chunk.id == chunkId ("FVER");
            format = format || chunk.id == chunkId ("COMM");
            sound = sound || chunk.id == chunkId ("SSND");
            const bool read = chunk.id == chunkId ("FVER") || chunk.id == chunkId ("COMM") || chunk.id == chunkId ("SSND")
                           || chunk.id == chunkId ("MARK") || chunk.id == chunkId ("COMT") || chunk.id == chunkId ("INST")
                           || chunk.id == chunkId ("basc") || chunk.id == chunkId ("cate");

            if (! visit (chunk) || (! read && ((version && format && sound) || stream.isExhausted())))
                break;

            stream.setPosition (chunkEnd + (chunkEnd & 1));
        }
    }

    stream.setPosition (origin);
}

/** The bytes of one frame as the reader computes them from the format chunk. */
int readerFrameBytes (juce::InputStream& stream)
{
    const auto channels = (unsigned int) (int) stream.readShortBigEndian();
    stream.skipNextBytes (4);
    const auto bits = (unsigned int) (int) stream.readShortBigEndian();
    return (int) ((channels * bits) >> 3);
}
} // namespace

AudioDataChunk findAiffSoundData (juce::InputStream& stream)
{
    AudioDataChunk data;
    visitAiffChunks (stream,
                     [&] (const AiffChunk& chunk)
                     {
                         if (chunk.id != chunkId ("SSND"))
                             return true;
                         // The samples follow an offset and a block size; an offset that points
                         // back into the chunk's own header places them nowhere.
                         stream.setPosition (chunk.start);
                         const auto offset = stream.readIntBigEndian();
                         data = { offset >= 0 ? chunk.start + 8 + (juce::int64) offset : -1, (juce::uint64) chunk.length,
                                  data.count + 1 };
                         return true;
                     });
    return data;
}

bool aiffChunksAreBounded (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    if (total < 12)
        return true; // not AIFF at all: the reader refuses it by itself

    bool bounded = true;
    visitAiffChunks (stream,
                     [&] (const AiffChunk& chunk)
                     {
                         // The sound data of a cut-off file may claim more than is left; the reader
                         // reads only what is there. Every other chunk is read whole, so it must fit.
                         if (chunk.id != chunkId ("SSND") && chunk.start + chunk.length > total)
                             bounded = false;
                         else if (chunk.id == chunkId ("MARK") || chunk.id == chunkId ("COMT"))
                             bounded = entriesFit (stream, chunk.id == chunkId ("MARK"), chunk.start + chunk.length);
                         else if (chunk.id == chunkId ("COMM"))
                         {
                             const auto frameBytes = readerFrameBytes (stream);
                             bounded = frameBytes > 0 && frameBytes <= readerBufferBytes;
                         }
                         return bounded;
                     });
    return bounded;
}
} // namespace qv_util
