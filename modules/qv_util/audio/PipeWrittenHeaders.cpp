/*
 * Turns sizes left at zero in a WAV, RF64 or AIFF header into patches worked out from the stream's
 * length. The entry point opens a stream and picks one of two functions by kind; both locate
 * chunks through one shared walker, which moves the stream's position, so they seek again before
 * reading fields. Nothing is written to the file, and an empty list means that its header is to be
 * read as it stands.
 */
#include "PipeWrittenHeaders.h"

#include <optional>

namespace qv_util
{
namespace
{
    // Size fields hold 32 bits, so longer remainders are clamped to this instead of wrapping to a
    // small number.
    constexpr juce::uint32 maxRiffSize = 0xffffffffu;
    constexpr juce::uint32 maxFormSize = 0x7fffffffu; // JUCE reads it signed

    /** A chunk of a walk up to the end of the file: its id, where its size lies, its size. */
    struct Chunk
    {
        juce::String id;
        juce::int64 sizeAt = 0;
        juce::uint32 size = 0;
    };

    /** The first chunk named `wanted` from `position` on, walking to the file's end. */
    std::optional<Chunk> findChunk (juce::InputStream& stream, juce::int64 position, const char* wanted, bool bigEndian,
                                    std::optional<Chunk>* format = nullptr)
    {
        const auto total = stream.getTotalLength();
        // A chunk header takes 8 bytes, so the walk ends once fewer are left; the cap bounds a
        // long run of tiny chunks.
        for (int chunks = 0; chunks < 4096 && position + 8 <= total; ++chunks)
        {
            stream.setPosition (position);
            char id[4] = {};
            stream.read (id, 4);
            Chunk chunk { juce::String (id, 4), position + 4, (juce::uint32) (bigEndian ? stream.readIntBigEndian() : stream.readInt()) };
            if (chunk.id == wanted)
                return chunk;
            // Only format chunks that lie before the wanted chunk are noted, since the walk
            // returns as soon as it finds that one.
            if (format != nullptr && (chunk.id == "COMM" || chunk.id == "fmt "))
                *format = chunk;
            // Chunk bodies are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14.
            // The sum is 64-bit, so a size of 0xffffffff cannot wrap it.
            position += 8 + (juce::int64) chunk.size + (chunk.size & 1);
        }
        return std::nullopt;
    }

    std::vector<HeaderPatch> wavPatches (juce::InputStream& stream)
    {
        const auto total = stream.getTotalLength();
        stream.setPosition (0);
        char riff[4] = {};
        stream.read (riff, 4);
        const auto riffSize = (juce::uint32) stream.readInt();

        if (juce::String (riff, 4) == "RF64")
        {
            // ffmpeg to a pipe: a ds64 chunk of zeros, and a data chunk sized 0xffffffff.
            const auto ds64 = findChunk (stream, 12, "ds64", false);
            // The fixed positions 20 and 28 used below hold only if ds64 is the first chunk, with
            // its header at 12 and its size at 16.
            if (! ds64.has_value() || ds64->sizeAt != 16 || ds64->size < 28)
                return {};
            stream.setPosition (20);
            const auto riffSize64 = stream.readInt64(), dataSize64 = stream.readInt64();
            const auto data = findChunk (stream, 20 + ds64->size + (ds64->size & 1), "data", false);
            if (riffSize64 != 0 || dataSize64 != 0 || ! data.has_value())
                return {};
            const auto dataStart = data->sizeAt + 4;
            // The RIFF size leaves out the first 8 bytes. With 1080 bytes in all and samples from
            // 56, the patches say 1072 and 1024.
            return { { 20, littleEndianBytes ((juce::uint64) (total - 8)) },
                     { 28, littleEndianBytes ((juce::uint64) juce::jmax ((juce::int64) 0, total - dataStart)) } };
        }

        // A data chunk of size 0 that the file's bytes run on after, not as a chunk.
        const auto data = findChunk (stream, 12, "data", false);
        if (! data.has_value() || data->size != 0)
            return {};
        const auto dataStart = data->sizeAt + 4;
        // Reads the first sample bytes as if they were a chunk header. With data at 44 in a file
        // of 78 bytes, a next size of 26 ends exactly at 78, so the data chunk is taken as truly
        // empty; a next size of 2000 overshoots, so the bytes are taken as samples.
        stream.setPosition (dataStart + 4);
        const auto nextSize = (juce::int64) (juce::uint32) stream.readInt();
        if (total - dataStart < 8 || dataStart + 8 + nextSize <= total)
            return {};

        std::vector<HeaderPatch> patches { { data->sizeAt, littleEndianBytes ((juce::uint32) juce::jmin ((juce::int64) maxRiffSize, total - dataStart)) } };
        // A RIFF size that already reaches the data body is kept: 36 + 8 = 44 passes for data at
        // 44, while 0 + 8 does not.
        if ((juce::int64) riffSize + 8 < dataStart)
            patches.push_back ({ 4, littleEndianBytes ((juce::uint32) juce::jmin ((juce::int64) maxRiffSize, total - 8)) });
        return patches;
    }

    std::vector<HeaderPatch> aiffPatches (juce::InputStream& stream)
    {
        const auto total = stream.getTotalLength();
        stream.setPosition (4);
        const auto formSize = (juce::uint32) stream.readIntBigEndian();
        std::optional<Chunk> comm;
        const auto sound = findChunk (stream, 12, "SSND", true, &comm);
        if (! sound.has_value() || sound->size != 0 || ! comm.has_value() || comm->size < 18)
            return {};

        // The COMM body holds the channels (2 bytes), the frame count (4) and the bits per sample
        // (2), which puts the count at sizeAt + 6.
        stream.setPosition (comm->sizeAt + 4);
        const auto channels = (juce::int64) (juce::uint16) stream.readShortBigEndian();
        const auto frames = (juce::uint32) stream.readIntBigEndian();
        const auto bits = (juce::int64) (juce::uint16) stream.readShortBigEndian();
        stream.setPosition (sound->sizeAt + 4);
        const auto offset = (juce::int64) stream.readIntBigEndian();
        const auto frameBytes = (channels * bits) / 8;
        // Two 4-byte fields, the offset and the block size, stand between the SSND size and the
        // samples, hence 4 + 8.
        const auto samplesStart = sound->sizeAt + 12 + offset;
        // A frameBytes of 0 must be refused here, because the frame count below divides by it.
        if (frames != 0 || frameBytes <= 0 || offset < 0 || samplesStart > total)
            return {};

        // The chunk size includes those two fields, the frame count does not. With sizeAt 42,
        // offset 0, 4054 bytes in all and 4-byte frames, the size is 4008 and the count 4000 / 4 =
        // 1000; a partial last frame is dropped.
        std::vector<HeaderPatch> patches {
            { sound->sizeAt, bigEndianBytes ((juce::uint32) juce::jmin ((juce::int64) maxRiffSize, total - sound->sizeAt - 4)) },
            { comm->sizeAt + 6, bigEndianBytes ((juce::uint32) juce::jmin ((juce::int64) maxFormSize, (total - samplesStart) / frameBytes)) }
        };
        if ((juce::int64) formSize + 8 < sound->sizeAt + 4)
            patches.push_back ({ 4, bigEndianBytes ((juce::uint32) juce::jmin ((juce::int64) maxFormSize, total - 8)) });
        return patches;
    }
} // namespace

std::vector<HeaderPatch> findPipeWrittenHeaderPatches (const OpenedFile& file, AudioFileKind kind)
{
    const auto stream = file.createInputStream();
    // A file that cannot be opened gives the same empty list as one that needs no patch.
    if (stream == nullptr)
        return {};
    if (kind == AudioFileKind::wav)
        return wavPatches (*stream);
    if (kind == AudioFileKind::aiff)
        return aiffPatches (*stream);
    return {};
}
} // namespace qv_util
