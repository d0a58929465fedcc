#pragma once

#include <qv_dsp/files/BufferingAudioReader.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

/** One playable file of the standalone transport: the file's reader behind two read-ahead
    heads, a reader source and, when the file's rate differs from the device's, a resampler.

    Made and filled on the message thread, then handed to the audio thread, which is from then
    on its only user: rendering never touches the disk and never waits. One head follows the
    play position, the other stays parked where playback jumps back to (the loop start or the
    start position), so that a loop or a return continues from memory without a gap.
*/
class StandalonePlaybackSource
{
public:
    /** `outputRate` is the device rate, `maxBlockSize` the largest block rendered at once. */
    StandalonePlaybackSource (std::shared_ptr<juce::AudioFormatReader> fileReader, juce::TimeSliceThread& readAheadThread,
                              double outputRate, int maxBlockSize);
    ~StandalonePlaybackSource();

    /** [message thread, before the hand-over] Waits up to `timeoutMs` for the audio at the
        output position to be in memory, and parks the second head at `parkOutputPosition`. */
    void prefill (juce::int64 outputPosition, juce::int64 parkOutputPosition, int timeoutMs);

    /** How long a read waits for audio that is not in memory yet; 0 (never) unless a test
        needs reproducible reads. */
    void setReadTimeout (int milliseconds) noexcept;

    /** [audio thread] Renders `count` samples from `outputPosition` into the buffer from
        `startSample`, seeking first when the position does not follow the previous block. */
    void render (juce::AudioBuffer<float>& buffer, int startSample, int count, juce::int64 outputPosition) noexcept;

    /** [audio thread] Where the second head waits, in output samples. */
    void setParkPosition (juce::int64 outputPosition) noexcept;

    /** Length in output samples. */
    [[nodiscard]] juce::int64 getTotalLength() const noexcept { return totalLength; }
    [[nodiscard]] double getSourceRate() const noexcept { return sourceRate; }
    [[nodiscard]] const std::shared_ptr<juce::AudioFormatReader>& getFileReader() const noexcept { return fileReader; }

    /** Drops the audio held in memory for a range of file samples (the processed file was
        rewritten there). [message thread] */
    void invalidate (juce::Range<juce::int64> fileRange);

    class TwoHeadReader;

private:
    [[nodiscard]] juce::int64 toSourcePosition (juce::int64 outputPosition) const noexcept;

    std::shared_ptr<juce::AudioFormatReader> fileReader;
    std::unique_ptr<TwoHeadReader> reader;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    std::unique_ptr<juce::ResamplingAudioSource> resampler;
    const double outputRate, sourceRate;
    juce::int64 totalLength = 0;
    juce::int64 expectedPosition = -1; // audio thread: where the next block continues

    JUCE_DECLARE_NON_COPYABLE (StandalonePlaybackSource)
};
