#pragma once

#include <juce_core/juce_core.h>

namespace qv_dsp
{
/** Completes the header of a 32-bit float WAV file as JUCE's writer leaves it for one or two
    channels: a plain 16-byte format chunk, which readers such as sox warn about for any
    format but integer PCM. The format chunk gets its size field (18 bytes, no extension) and
    a "fact" chunk with the frame count follows it; both take their room from the padding
    chunk JUCE writes in front, so the audio data stays where it is.

    Files of any other layout (integer samples, the extensible format, RF64) are left as
    they are, and so is the file when a write fails. True when the file was changed. */
bool completeFloatWavHeader (const juce::File& file);
} // namespace qv_dsp
