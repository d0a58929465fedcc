#pragma once

#include "../files/OpenedFile.h"

namespace qv_util
{
/** What an audio file holds, from its first bytes, whatever its name says. */
enum class AudioFileKind
{
    wav,   ///< RIFF or RF64 WAVE, read by JUCE's WAV reader
    aiff,  ///< FORM AIFF or AIFC
    flac,  ///< native FLAC
    other, ///< another container FFmpeg reads (Ogg, MP3, MP4, Matroska, W64, BW64)
    unknown
};

/** The kind the file's first bytes name. [any thread] */
[[nodiscard]] AudioFileKind sniffAudioFileKind (const OpenedFile& file);
} // namespace qv_util
