#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <qv_util/audio/PagedAudioBuffer.h>

#include <functional>

/** Writing and reading the 24-bit PCM WAV files that carry audio between the two processes.

    The files are byte for byte those of JUCE's WAV writer without metadata, and the samples
    read back are bit for bit those of JUCE's reader; only the work is done in large blocks
    (one header, one pass of conversion per block, large writes and reads) instead of
    through the generic per-sample paths. Files these functions do not handle (another
    sample format, RF64, unusual chunks) are left to JUCE's reader by the caller. */
namespace hand_off_wav
{
/** Writes `audio` (at least one channel and one sample) as a new 24-bit WAV file, or as a
    32-bit float one when a sample lies past full scale. Returns false when the file could
    not be created or written completely. */
bool write (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

enum class ReadResult
{
    loaded,     // `out` and `sampleRate` hold the file's audio
    notHandled, // not a plain 24-bit PCM WAV file: read it another way
    failed      // unreadable, cut short or implausible (more channels than the limits allow, in any format)
};

/** What a file may hold before anything is allocated for it. */
struct Limits
{
    int maxChannels = 64;
    /** The most frames for a file of the given rate; none: only the file's size bounds it. */
    std::function<juce::int64 (double sampleRate)> maxFrames;
};

/** Reads a 24-bit PCM WAV file into `out` (resized to the file's channels and length). Only
    the frames the file really holds are read: a data chunk that claims more fails, unless
    what is missing is less than one frame (a writer that stopped inside its last frame). */
ReadResult read (const juce::File& file, juce::AudioBuffer<float>& out, double& sampleRate, const Limits& limits = {});
/** The same into a buffer on a page block: a chunk's audio read on a worker thread does not
    raise the top of that thread's heap. */
ReadResult read (const juce::File& file, qv_util::PagedAudioBuffer& out, double& sampleRate, const Limits& limits = {});
} // namespace hand_off_wav
