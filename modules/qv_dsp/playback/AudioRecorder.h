#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

namespace qv_dsp
{
/** Records incoming audio blocks into a 16-bit WAV file; the file is written on the
    recorder's own thread "Audio Recorder Thread".

    writeBuffer is the audio thread's entry: it never allocates, logs or waits. A block that
    arrives while recording is being started or stopped, or when the FIFO is full, is dropped.
*/
class AudioRecorder
{
public:
    AudioRecorder();
    ~AudioRecorder();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void release();

    /** Does nothing until prepared. Replaces the file. [message thread] */
    void startRecording (const juce::File& file);
    /** Writes what is still buffered and closes the file with a complete header. */
    void stop();
    [[nodiscard]] bool isRecording() const;

    /** [audio thread] False when a block was dropped (FIFO full, too few channels, or the
        recording being started or stopped), so the caller can tell that audio was lost. */
    bool writeBuffer (const juce::AudioBuffer<float>& buffer) noexcept;

    [[nodiscard]] juce::int64 getNumSamplesHandedOver() const noexcept { return nextSampleNum.load(); }

private:
    juce::TimeSliceThread thread { "Audio Recorder Thread" };
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> threadedWriter;
    double sampleRate = 0.0;
    int numChannels = 0;
    std::atomic<juce::int64> nextSampleNum { 0 };
    juce::CriticalSection writerLock;
    std::atomic<juce::AudioFormatWriter::ThreadedWriter*> activeWriter { nullptr };

    JUCE_DECLARE_NON_COPYABLE (AudioRecorder)
};
} // namespace qv_dsp
