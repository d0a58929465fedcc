#pragma once

#include "AudioFileKind.h"
#include "PatchedInputStream.h"

namespace qv_util
{
/** The sizes a writer to a pipe leaves at 0 in a WAV, RF64 or AIFF header (ffmpeg's: the RIFF
    or FORM size, the ds64 sizes, the data or sound chunk's size, the AIFF frame count), given
    as patches that name what the file holds from where its samples start to its end. JUCE's
    reader then walks the header as the file lies, instead of stopping before the format
    chunk or walking the samples as chunks. None for a header whose sizes are set.
    [any thread] */
[[nodiscard]] std::vector<HeaderPatch> findPipeWrittenHeaderPatches (const OpenedFile& file, AudioFileKind kind);
} // namespace qv_util
