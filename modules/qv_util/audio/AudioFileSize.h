#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qv_util
{
/** Samples per byte of Ogg Vorbis, above what the densest coding that encoders write gives
    (a packet of silence: a few hundred to about two thousand samples per byte). A header that
    claims more is false; with it, decoding needs at most 16 KB of memory per byte of the file. */
inline constexpr juce::int64 maxSamplesPerCompressedByte = 4096;

/** The most frames that `fileBytes` bytes of the reader's format can hold, to bound what a
    header's length may size. For WAV and AIFF: the bytes over bytes per frame; for FLAC: 65,535
    frames in each of the smallest frames the format allows (8 header bytes, a byte per
    channel, 2 check-sum bytes); for others: maxSamplesPerCompressedByte per byte over the
    channels. A reader made by createAudioFileReader has its exact length already. */
[[nodiscard]] juce::int64 maxFramesInFile (const juce::AudioFormatReader& reader, juce::int64 fileBytes) noexcept;

/** The size of the stream the reader reads, or -1 when it does not know it. */
[[nodiscard]] juce::int64 getReaderStreamSize (const juce::AudioFormatReader& reader) noexcept;

/** Where the sample data of a WAV or AIFF stream starts, as JUCE's reader finds it, and the
    size its chunk names (for RF64 the one in its ds64 chunk). */
struct AudioDataChunk
{
    juce::int64 start = -1; ///< -1: no sample data found, or none it places
    juce::uint64 declaredBytes = 0;
    int count = 0; ///< how many sample data chunks the walk met
};

/** A data size this large is no size: a writer that cannot go back to fill it in (one writing
    to a pipe) puts the largest it can there (0xffffffff, 0xfffffffe, 0x7ffff000, 0x7f000008),
    and the audio runs to the end of the file. No writer that knows its size writes a 2 GB
    chunk without also writing its bytes. */
inline constexpr juce::uint64 streamedDataBytes = 0x7f000000;

/** The whole frames of the reader's format from where the sample data starts to `fileBytes`. */
[[nodiscard]] juce::int64 framesFromDataStart (const juce::AudioFormatReader& reader, const AudioDataChunk& data,
                                               juce::int64 fileBytes) noexcept;
} // namespace qv_util
