#pragma once

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/standalone/controller/StandaloneController.h>

#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <qv_util/files/ProductFolders.h>
#include <qv_util/qv_util.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace standalone_test
{
// A ramp whose value names the sample it came from, exactly enough through 24-bit WAV.
constexpr double rampPeriod = 400000.0;

inline juce::AudioBuffer<float> ramp (int numSamples, int channels = 2, float sign = 1.0f)
{
    juce::AudioBuffer<float> audio (channels, numSamples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (ch, i, sign * (float) (std::fmod ((double) i, rampPeriod) / (2.0 * rampPeriod)));
    return audio;
}

inline juce::int64 sampleIndexOf (float value)
{
    return (juce::int64) std::llround (std::abs ((double) value) * 2.0 * rampPeriod);
}

inline juce::AudioBuffer<float> constant (double rate, double seconds, float value, int channels = 2)
{
    juce::AudioBuffer<float> audio (channels, (int) (rate * seconds));
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (audio.getWritePointer (ch), value, audio.getNumSamples());
    return audio;
}

inline bool writeFormat (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio, double rate,
                         int bits)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

/** A controller prepared for blocks of `blockSize` at `rate`, whose reads wait for the disk so
    that every block holds exactly the file's audio. */
struct ControllerRig
{
    explicit ControllerRig (double rate = 48000.0, int blockSize = 512) : block (2, blockSize)
    {
        controller = std::make_shared<StandaloneController>();
        controller->setPlaybackReadTimeout (5000);
        controller->prepare ({ rate, (juce::uint32) blockSize, 2 });
    }

    /** Opens the file and makes playback wait for the processed file (deleted here). */
    std::shared_ptr<Analysable> open (const juce::File& file)
    {
        controller->initFromAudioFile (file);
        auto a = controller->getAnalysable();
        if (a != nullptr)
        {
            a->stopProcessedFileCopier();
            a->getProcessedFile().deleteFile();
        }
        return a;
    }

    juce::AudioBuffer<float>& render()
    {
        block.clear();
        controller->process (block);
        return block;
    }

    std::shared_ptr<StandaloneController> controller;
    juce::AudioBuffer<float> block;
};

/** The text of every log file of the test's home folder. */
inline juce::String readLogs()
{
    qv_util::flushLog();
    juce::String text;
    for (const auto& f : qv_util::folders::getLogFolder().findChildFiles (juce::File::findFiles, true))
        text << f.loadFileAsString();
    return text;
}
} // namespace standalone_test
