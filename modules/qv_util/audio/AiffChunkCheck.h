#pragma once

#include "AudioFileSize.h"

#include <juce_core/juce_core.h>

namespace qv_util
{
/** Whether the chunks of an AIFF or AIFC stream are sized so that JUCE's AIFF reader can walk
    them in time and memory bounded by the stream: every chunk but the sound data lies inside
    the stream, and the entries of a marker or comment chunk, texts included, lie inside
    their chunk. Reads from the stream's position and puts
    it back there. [any thread] */
[[nodiscard]] bool aiffChunksAreBounded (juce::InputStream& stream);

/** Where the samples of an AIFF or AIFC stream start (after the sound data chunk's offset) and
    the size that chunk names, found as JUCE's AIFF reader finds them. Reads from the stream's
    position and puts it back there. [any thread] */
[[nodiscard]] AudioDataChunk findAiffSoundData (juce::InputStream& stream);
} // namespace qv_util
