// The real-time paths must not allocate: the counting operator new of CountingOperatorNew.h
// counts inside a ScopedNoAllocation on the current thread.
#include <qv_dsp/qv_dsp.h>

#include <gtest/gtest.h>

#include <support/CountingOperatorNew.h>
#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <atomic>

namespace
{
TEST (RealTimePaths, streamingResamplerProcessDoesNotAllocate)
{
    qv_dsp::StreamingResampler resampler;
    resampler.prepare (48000.0, 44100.0, 1024, 2);
    const auto input = qv_test::audio::noise (48000.0, 1024.0 / 48000.0, 0.5f, 2);
    // 512 samples at 44.1 kHz span about 557 samples at the input's 48 kHz, so the 1024 given are
    // enough for a call.
    juce::AudioBuffer<float> output (2, 512);
    // One call runs before the guard, so that work done only on first use is not counted.
    resampler.process (input, output);

    qv_test::ScopedNoAllocation guard;
    for (int i = 0; i < 50; ++i)
        resampler.process (input, output);
    EXPECT_EQ (guard.getCount(), 0u);
}

TEST (RealTimePaths, glidingFiltersDoNotAllocate)
{
    qv_dsp::FrequencyWeightingProcessor weighting;
    weighting.prepare ({ 48000.0, 256, 2 });
    qv_dsp::SmoothedIirFilter filter;
    filter.prepare ({ 48000.0, 256, 2 });
    auto audio = qv_test::audio::noise (48000.0, 256.0 / 48000.0, 0.5f, 2);
    juce::dsp::AudioBlock<float> block (audio);

    // Both processors are prepared by now; inside the guard there are only setters and processing,
    // so a change of weighting or filter type has to manage without new memory.
    qv_test::ScopedNoAllocation guard;
    for (int w : { 1, 2, 3, 1 }) // changes of kind and order included
    {
        weighting.setWeighting (w);
        for (int i = 0; i < 30; ++i)
            weighting.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
    filter.setParameters (qv_dsp::SmoothedIirFilter::firstOrderHighPass, 200.0f, 1.0f, 1.0f);
    filter.process (block);
    filter.setParameters (qv_dsp::SmoothedIirFilter::peak, 3000.0f, 2.0f, 2.0f);
    for (int i = 0; i < 30; ++i)
        filter.process (block);
    EXPECT_EQ (guard.getCount(), 0u);
}

TEST (RealTimePaths, bufferedReadsAndTransformsDoNotAllocate)
{
    juce::AudioBuffer<float> audio = qv_test::audio::noise (48000.0, 1.0, 0.5f, 2);
    juce::WavAudioFormat wav;
    juce::MemoryBlock wavData;
    {
        // The writer owns the stream and completes the header when it goes.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (wavData, false), 48000.0, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    std::shared_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (wavData, false), true));
    ASSERT_NE (reader, nullptr);

    juce::TimeSliceThread thread ("test");
    qv_dsp::BufferingAudioReader buffering (reader, thread, 48000);
    // The test does not start the thread itself, so it fills the buffer by hand. The 20 reads
    // below take 10240 samples, well inside the 48000 asked for.
    ASSERT_TRUE (buffering.readNextBufferChunk());
    juce::AudioBuffer<float> out (2, 512);

    qv_dsp::HalfBinRealFft fft;
    // 6144 is 4 * 256 * 6, a size that chooseTransformSize can return, and has 6144 / 2 = 3072
    // bins.
    fft.setSize (6144);
    std::vector<float> time (6144, 0.25f);
    std::vector<std::complex<float>> spectrum (3072);

    qv_test::ScopedNoAllocation guard;
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE (buffering.read (out.getArrayOfWritePointers(), 2, i * 512, 512));
    fft.forward (time.data(), spectrum.data());
    fft.inverse (spectrum.data(), time.data());
    EXPECT_EQ (guard.getCount(), 0u);
}

// Adds nothing to TempHomeTest but a suite name of its own.
class RecorderAllocation : public qv_test::TempHomeTest
{
};

TEST_F (RecorderAllocation, writeBufferDoesNotAllocate)
{
    qv_dsp::AudioRecorder recorder;
    recorder.prepare ({ 48000.0, 480, 2 });
    recorder.startRecording (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("r.wav"));
    // Without this check a recorder that failed to start could pass by writing nothing.
    ASSERT_TRUE (recorder.isRecording());
    const auto audio = qv_test::audio::noise (48000.0, 0.01, 0.5f, 2);

    {
        // The inner scope ends the guard before stop, which is not held to the same rule. The 100
        // buffers of 480 samples make one second of audio.
        qv_test::ScopedNoAllocation guard;
        for (int i = 0; i < 100; ++i)
            recorder.writeBuffer (audio);
        EXPECT_EQ (guard.getCount(), 0u);
    }
    recorder.stop();
}
} // namespace
