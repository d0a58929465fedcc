#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qv_util
{
/** Samples per byte of a compressed format, above what the densest coding that encoders
    write gives (digital silence: a FLAC frame of constant samples, a Vorbis packet of
    silence, a few hundred to about two thousand samples per byte). A header that claims
    more is false; with it, decoding needs at most 16 KB of memory per byte of the file. */
inline constexpr juce::int64 maxSamplesPerCompressedByte = 4096;

/** The most frames that `fileBytes` bytes of the reader's format can really hold. For
    uncompressed formats (WAV, AIFF): the bytes over frames x channels x bytes per sample; for
    compressed ones: the bytes x maxSamplesPerCompressedByte over the channels. A header's
    length above it is false, and must not size a buffer. */
[[nodiscard]] juce::int64 maxFramesInFile (const juce::AudioFormatReader& reader, juce::int64 fileBytes) noexcept;

/** The size of the stream the reader reads, or -1 when it does not know it. */
[[nodiscard]] juce::int64 getReaderStreamSize (const juce::AudioFormatReader& reader) noexcept;
} // namespace qv_util
