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

/** The chunks JUCE's reader reads (and takes memory for); it stops at any other that is empty. */
bool readerReadsChunk (int id) noexcept
{
    static constexpr int read[] = { chunkId ("fmt "), chunkId ("data"), chunkId ("bext"), chunkId ("smpl"),
                                    chunkId ("inst"), chunkId ("INST"), chunkId ("cue "), chunkId ("axml"),
                                    chunkId ("iXML"), chunkId ("LIST"), chunkId ("acid"), chunkId ("Trkn") };
    for (const auto known : read)
        if (id == known)
            return true;
    return false;
}

/** One chunk as the reader meets it: its id, where its body starts, the length its header
    names, and how far the reader skips (for the sample data of RF64, its ds64 size). */
struct WavChunk
{
    int id = 0;
    juce::int64 start = 0;
    juce::uint64 length = 0;
    juce::uint64 skipped = 0;
};

enum class Walked
{
    toItsEnd,
    tooManyChunks,
    oddDs64 // a ds64 chunk the reader cannot take (a negative data size)
};

/** Calls visit (chunk) for each chunk, walking exactly as JUCE's WAV reader walks: while the
    position is before the end the RIFF header names (for RF64 the ds64 chunk's, in unsigned
    64-bit arithmetic as the reader computes it) and the stream is not exhausted, stopping at
    an empty chunk it does not read. Puts the stream's position back. */
enum class DataSkip
{
    asTheReaderSkipsIt,
    byItsOwnSize // for RF64 too: where a writer that knew no ds64 chunk put the next chunk
};

template <typename Visit>
Walked visitWavChunks (juce::InputStream& stream, Visit&& visit, DataSkip dataSkip = DataSkip::asTheReaderSkipsIt)
{
    const auto origin = stream.getPosition();
    auto walked = Walked::toItsEnd;
    const auto riff = stream.readInt();
    const bool rf64 = riff == chunkId ("RF64");

    if (riff == chunkId ("RIFF") || rf64)
    {
        const auto riffLength = (juce::uint64) (juce::uint32) stream.readInt();
        const auto riffStart = (juce::uint64) stream.getPosition();
        juce::uint64 end = rf64 ? 0 : riffLength + riffStart;
        juce::int64 rf64DataBytes = 0;
        bool walk = stream.readInt() == chunkId ("WAVE");

        if (walk && rf64 && stream.readInt() == chunkId ("ds64"))
        {
            const auto length = (juce::uint32) stream.readInt();
            walk = length >= 28;
            const auto chunkEnd = stream.getPosition() + (juce::int64) length + (length & 1);
            end = (juce::uint64) stream.readInt64() + riffStart;
            rf64DataBytes = stream.readInt64();
            stream.setPosition (chunkEnd);
            if (rf64DataBytes < 0)
                walked = Walked::oddDs64;
        }

        for (int chunks = 0; walk && walked == Walked::toItsEnd && (juce::uint64) stream.getPosition() < end && ! stream.isExhausted();
             ++chunks)
        {
            if (chunks == maxChunks)
            {
                walked = Walked::tooManyChunks;
                break;
            }

            WavChunk chunk;
            chunk.id = stream.readInt();
            chunk.length = (juce::uint32) stream.readInt();
            chunk.start = stream.getPosition();
            chunk.skipped = chunk.length + (chunk.length & 1);

            // The reader sizes RF64 data by its ds64 chunk alone, and skips it so when that is set.
            if (chunk.id == chunkId ("data") && rf64)
            {
                chunk.length = (juce::uint64) juce::jmax ((juce::int64) 0, rf64DataBytes);
                if (rf64DataBytes > 0 && dataSkip == DataSkip::asTheReaderSkipsIt)
                    chunk.skipped = chunk.length + (chunk.length & 1);
            }

            if (! visit (chunk) || (chunk.skipped == 0 && ! readerReadsChunk (chunk.id)))
                break;

            // No real chunk reaches past 2^62 bytes; past the end, the walk is over anyway.
            stream.setPosition (chunk.start + (juce::int64) juce::jmin (chunk.skipped, (juce::uint64) 1 << 62));
        }
    }

    stream.setPosition (origin);
    return walked;
}
/** Whether an extensible format names few enough channels for JUCE's reader: the channels its
    mask leaves unnamed it numbers as discrete channel types from 128 up, past the enum's range
    (undefined) once they are more than 128. Far more than any recording has. */
bool extensibleChannelsFit (juce::InputStream& stream, const WavChunk& format)
{
    stream.setPosition (format.start);
    const auto tag = (juce::uint16) stream.readShort();
    const auto channels = (juce::uint16) stream.readShort();
    return tag != 0xfffe || channels <= 64;
}
} // namespace

AudioDataChunk findWavDataChunk (juce::InputStream& stream)
{
    AudioDataChunk data;
    visitWavChunks (stream,
                    [&] (const WavChunk& chunk)
                    {
                        if (chunk.id == chunkId ("data"))
                            data = { chunk.start, chunk.length, data.count + 1 };
                        return true;
                    });

    // An RF64 data chunk that the reader skips by its ds64 size may hide a second one behind
    // its own size: then which holds the samples is not the reader's to guess.
    int bySize = 0;
    visitWavChunks (
        stream,
        [&] (const WavChunk& chunk)
        {
            bySize += chunk.id == chunkId ("data") ? 1 : 0;
            return true;
        },
        DataSkip::byItsOwnSize);
    data.count = juce::jmax (data.count, bySize);
    return data;
}

bool holdsSixtyFourBitFloats (juce::InputStream& stream)
{
    bool doubles = false;
    visitWavChunks (stream,
                    [&] (const WavChunk& chunk)
                    {
                        if (chunk.id != chunkId ("fmt ") || chunk.length < 16)
                            return true;
                        stream.setPosition (chunk.start);
                        const auto tag = (juce::uint16) stream.readShort();
                        stream.skipNextBytes (12);
                        const auto bits = stream.readShort();
                        // WAVE_FORMAT_IEEE_FLOAT, or the extensible format (whose sub-format the
                        // reader takes only as integers or 32-bit floats)
                        doubles = bits == 64 && (tag == 3 || tag == 0xfffe);
                        return true;
                    });
    return doubles;
}

bool wavChunksAreBounded (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    if (total < 12)
        return true; // too short for WAVE: the reader refuses it by itself

    bool bounded = true;
    const auto walked = visitWavChunks (stream,
                                        [&] (const WavChunk& chunk)
                                        {
                                            // The sample data of a cut-off file or one written to a pipe
                                            // may claim more than is left; the reader reads only what is
                                            // there. Every other chunk is read whole, so it must fit.
                                            if (chunk.id != chunkId ("data") && (chunk.start > total || (juce::uint64) (total - chunk.start) < chunk.length))
                                                bounded = false;
                                            else if (chunk.id == chunkId ("fmt ") && chunk.length >= 16)
                                                bounded = extensibleChannelsFit (stream, chunk);
                                            return bounded;
                                        });
    return bounded && walked == Walked::toItsEnd;
}
} // namespace qv_util
