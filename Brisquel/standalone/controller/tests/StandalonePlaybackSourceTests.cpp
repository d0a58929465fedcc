/*
 * Checks that StandalonePlaybackSource renders without waiting for its file and counts its length
 * at the device's rate. A reader with a gate plays the slow disk, and a separate thread reads
 * ahead for the source. While the gate is closed a render must return silence; once it opens,
 * repeated renders must find the audio.
 */
#include <Brisquel/standalone/controller/StandalonePlaybackSource.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace
{
/** A file whose reads block while its gate is closed, like a disk that does not answer. */
struct GatedReader : juce::AudioFormatReader
{
    GatedReader (double rate, juce::int64 length) : juce::AudioFormatReader (nullptr, "gated")
    {
        sampleRate = rate;
        lengthInSamples = length;
        numChannels = 2;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* dest, int numDestChannels, int offset, juce::int64, int numSamples) override
    {
        // Waits without a time limit, so a test must open the gate before the threads that read
        // can finish. Reads are counted only once they are through.
        gate.wait (-1);
        ++reads;
        for (int ch = 0; ch < numDestChannels; ++ch)
            if (dest[ch] != nullptr)
                juce::FloatVectorOperations::fill (reinterpret_cast<float*> (dest[ch]) + offset, 0.5f, numSamples);
        return true;
    }

    // Stays open after one signal, so a single call lets all later reads pass.
    juce::WaitableEvent gate { true };
    std::atomic<int> reads { 0 };
};

// Declared before the source in each test, so the thread outlives the source that uses it.
struct ReadAheadThread
{
    ReadAheadThread() { thread.startThread(); }
    ~ReadAheadThread() { thread.stopThread (5000); }
    juce::TimeSliceThread thread { "test read-ahead" };
};
} // namespace

TEST (StandalonePlaybackSource, renderingNeverWaitsForAudioThatIsNotInMemoryYet)
{
    ReadAheadThread readAhead;
    auto reader = std::make_shared<GatedReader> (48000.0, 480000);
    {
        StandalonePlaybackSource source (reader, readAhead.thread, 48000.0, 512);
        juce::AudioBuffer<float> block (2, 512);

        // The disk hangs: the block comes back at once, silent.
        auto rendered = std::async (std::launch::async, [&] {
            block.clear();
            source.render (block, 0, 512, 1000);
            return block.getMagnitude (0, 512);
        });
        const auto status = rendered.wait_for (std::chrono::seconds (10));
        const auto silentWhileWaiting = status == std::future_status::ready && rendered.get() == 0.0f;

        // Once the disk answers, the read-ahead thread brings the audio in.
        reader->gate.signal();
        ASSERT_EQ (status, std::future_status::ready);
        EXPECT_TRUE (silentWhileWaiting);
        float level = 0.0f;
        // Allows up to 1000 pauses of 5 ms, about 5 s, for the read-ahead to deliver.
        for (int attempt = 0; attempt < 1000 && level == 0.0f; ++attempt)
        {
            juce::Thread::sleep (5);
            source.render (block, 0, 512, 1000);
            level = block.getMagnitude (0, 512);
        }
        EXPECT_FLOAT_EQ (level, 0.5f);
        EXPECT_GT (reader->reads.load(), 0);
    }
}

TEST (StandalonePlaybackSource, lengthIsCountedInDeviceSamples)
{
    struct Case
    {
        double fileRate, deviceRate;
        juce::int64 fileLength, expected;
    };
    // The expected length is fileLength * deviceRate / fileRate, as in 441000 * 48000 / 44100 =
    // 480000.
    const Case cases[] = {
        { 48000.0, 48000.0, 96000, 96000 },
        { 44100.0, 48000.0, 441000, 480000 },
        { 96000.0, 48000.0, 96000, 48000 },
    };
    ReadAheadThread readAhead;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileRate);
        auto reader = std::make_shared<GatedReader> (c.fileRate, c.fileLength);
        reader->gate.signal();
        StandalonePlaybackSource source (reader, readAhead.thread, c.deviceRate, 512);
        EXPECT_EQ (source.getTotalLength(), c.expected);
    }
}
