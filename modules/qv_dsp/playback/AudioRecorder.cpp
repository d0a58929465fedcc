#include "AudioRecorder.h"

#include <qv_util/qv_util.h>

namespace qv_dsp
{
AudioRecorder::AudioRecorder()
{
    thread.startThread();
}

AudioRecorder::~AudioRecorder()
{
    stop();
    thread.stopThread (5000);
}

void AudioRecorder::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    numChannels = (int) spec.numChannels;
}

void AudioRecorder::release()
{
    sampleRate = 0.0;
    numChannels = 0;
}

void AudioRecorder::startRecording (const juce::File& file)
{
    stop();
    if (sampleRate < 1.0 || numChannels <= 0)
        return;

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
    if (! stream->openedOk())
        return;

    if (qv_util::isLogLevelEnabled (qv_util::logLevelDebug))
        qv_util::logDebug ("audio recording started: sample rate: " + juce::String (sampleRate)
                           + " num channels: " + juce::String (numChannels));

    juce::WavAudioFormat wav;
    auto* writer = wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, 16, {}, 0);
    if (writer == nullptr)
        return; // the stream is deleted with its unique_ptr
    stream.release(); // the writer owns it now

    nextSampleNum = 0;
    auto fresh = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (writer, thread,
                                                                            juce::jmax (32768, (int) (sampleRate * 60.0)));
    const juce::ScopedLock sl (writerLock);
    threadedWriter = std::move (fresh);
    activeWriter = threadedWriter.get();
}

void AudioRecorder::stop()
{
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> finished;
    {
        const juce::ScopedLock sl (writerLock);
        activeWriter = nullptr;
        finished = std::move (threadedWriter);
    }
    // Deleting it drains the FIFO into the file and completes the header.
    finished.reset();
}

bool AudioRecorder::isRecording() const
{
    const juce::ScopedLock sl (writerLock);
    return activeWriter.load() != nullptr;
}

bool AudioRecorder::writeBuffer (const juce::AudioBuffer<float>& buffer) noexcept
{
    // Never wait on the audio thread: while stop or start holds the lock, the block is dropped.
    const juce::ScopedTryLock sl (writerLock);
    if (! sl.isLocked())
        return false;

    if (auto* writer = activeWriter.load())
    {
        // The writer reads one array per recorded channel.
        if (buffer.getNumChannels() < numChannels)
            return false;
        if (! writer->write (buffer.getArrayOfReadPointers(), buffer.getNumSamples()))
            return false;
        nextSampleNum += buffer.getNumSamples();
    }
    return true;
}
} // namespace qv_dsp
