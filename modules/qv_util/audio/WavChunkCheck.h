#pragma once

#include "AudioFileSize.h"

#include <juce_core/juce_core.h>

namespace qv_util
{
/** Whether the chunks of a RIFF/RF64 WAVE stream lie inside the stream, so that JUCE's WAV
    reader, which takes memory for a metadata chunk as large as its header says, is bounded by
    the file: every chunk but the sample data must end inside the stream, and an extensible
    format names at most 64 channels. Reads from the stream's position and puts it back there.
    [any thread] */
[[nodiscard]] bool wavChunksAreBounded (juce::InputStream& stream);

/** Where the sample data of a RIFF/RF64 WAVE stream starts and the size its chunk names, found
    as JUCE's WAV reader finds them, and how many data chunks it holds (walked as the reader
    walks, and walked by each chunk's own size). Reads from the stream's position and puts it
    back there. [any thread] */
[[nodiscard]] AudioDataChunk findWavDataChunk (juce::InputStream& stream);

/** Whether the format chunk of a WAVE stream names 64-bit floats, which JUCE's reader does not
    read. Puts the stream's position back. [any thread] */
[[nodiscard]] bool holdsSixtyFourBitFloats (juce::InputStream& stream);
} // namespace qv_util
