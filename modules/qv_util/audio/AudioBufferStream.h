#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qv_util
{
/** Layout: channel count and sample count (int32 little-endian), then the samples
    channel by channel as float32 little-endian. */
void writeAudioBuffer (juce::OutputStream& stream, const juce::AudioBuffer<float>& buffer);

/** Reads what writeAudioBuffer wrote, resizing the buffer when its size differs (its
    content is not kept). Counts that are negative, beyond sane limits, or larger than the
    bytes left in the stream are refused before anything is allocated: the buffer is then
    emptied, the failure logged, and false returned. */
bool readAudioBuffer (juce::InputStream& stream, juce::AudioBuffer<float>& buffer);
} // namespace qv_util
