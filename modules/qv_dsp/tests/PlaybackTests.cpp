#include <qv_dsp/qv_dsp.h>

#include <gtest/gtest.h>

#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <atomic>
#include <functional>

namespace
{
// A source whose sample at position p (channel c) is (p + 1) * 1e-6 * (c + 1), so every read
// can be checked against its position; it can be told to fail and counts its reads.
class CountingReader : public juce::AudioFormatReader
{
public:
    CountingReader (juce::int64 length, int channels, float scale = 1.0f) : juce::AudioFormatReader (nullptr, "counting"), scale (scale)
    {
        sampleRate = 48000.0;
        lengthInSamples = length;
        numChannels = (unsigned int) channels;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    static float valueAt (juce::int64 position, int channel, float scale = 1.0f)
    {
        return scale * (float) (position + 1) * 1.0e-6f * (float) (channel + 1);
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int num) override
    {
        ++reads;
        for (int ch = 0; ch < numDest; ++ch)
            if (dest[ch] != nullptr)
                for (int i = 0; i < num; ++i)
                    reinterpret_cast<float*> (dest[ch])[offset + i] = start + i < lengthInSamples ? valueAt (start + i, ch, scale.load()) : 0.0f;
        return ! fail.load();
    }

    std::atomic<float> scale;
    std::atomic<bool> fail { false };
    std::atomic<int> reads { 0 };
};

struct Reading
{
    juce::AudioBuffer<float> buffer;
    bool ok;
};

Reading readFrom (juce::AudioFormatReader& reader, juce::int64 start, int count, int channels)
{
    Reading r { juce::AudioBuffer<float> (channels, count), false };
    r.buffer.clear();
    r.ok = reader.read (r.buffer.getArrayOfWritePointers(), channels, start, count);
    return r;
}

TEST (BufferingAudioReader, keepsTheRightNumberOfBlocks)
{
    struct Case
    {
        int samplesToBuffer, blocks;
    };
    juce::TimeSliceThread thread ("test");
    for (auto c : { Case { 0, 1 }, Case { 44100, 2 }, Case { 48000 * 30, 44 } })
    {
        SCOPED_TRACE (c.samplesToBuffer);
        qv_dsp::BufferingAudioReader reader (std::make_shared<CountingReader> (100000, 1), thread, c.samplesToBuffer);
        EXPECT_EQ (reader.getNumBlocks(), c.blocks);
    }
    EXPECT_THROW (qv_dsp::BufferingAudioReader (nullptr, thread, 0), std::invalid_argument);
}

// The thread is never started: the test runs the time slices itself, so every step is explicit.
TEST (BufferingAudioReader, servesFromBlocksWithoutWaiting)
{
    juce::TimeSliceThread thread ("test");
    auto source = std::make_shared<CountingReader> (100000, 2);
    qv_dsp::BufferingAudioReader reader (source, thread, 40000);

    auto first = readFrom (reader, 1000, 256, 2);
    EXPECT_FALSE (first.ok);
    EXPECT_EQ (first.buffer.getMagnitude (0, 0, 256), 0.0f);

    EXPECT_TRUE (reader.readNextBufferChunk());
    EXPECT_FALSE (reader.readNextBufferChunk()); // window complete
    auto second = readFrom (reader, 1000, 256, 2);
    EXPECT_TRUE (second.ok);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (second.buffer.getSample (ch, i), CountingReader::valueAt (1000 + i, ch)) << ch << " " << i;

    // Across a block boundary.
    auto across = readFrom (reader, 32700, 200, 1);
    EXPECT_TRUE (across.ok);
    EXPECT_EQ (across.buffer.getSample (0, 199), CountingReader::valueAt (32899, 0));

    // Extra destination channels are cleared; null ones skipped.
    juce::AudioBuffer<float> wide (3, 16);
    wide.clear();
    wide.setSample (2, 3, 9.0f);
    float* pointers[] = { wide.getWritePointer (0), nullptr, wide.getWritePointer (2) };
    EXPECT_TRUE (reader.readSamples (reinterpret_cast<int* const*> (pointers), 3, 0, 10, 16));
    EXPECT_EQ (wide.getSample (0, 0), CountingReader::valueAt (10, 0));
    EXPECT_EQ (wide.getSample (2, 3), 0.0f);
}

TEST (BufferingAudioReader, readingPastTheEndGivesZerosAndTheShortWindowDoesNotSpin)
{
    juce::TimeSliceThread thread ("test");
    auto source = std::make_shared<CountingReader> (100000, 1);
    qv_dsp::BufferingAudioReader reader (source, thread, 48000 * 30); // far more than the source holds
    reader.setNextReadPosition (99000);
    EXPECT_TRUE (reader.readNextBufferChunk());
    const auto readsAfterFill = source->reads.load();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE (reader.readNextBufferChunk()) << "round " << i;
    EXPECT_EQ (source->reads.load(), readsAfterFill);

    auto tail = readFrom (reader, 100000 - 40, 100, 1);
    EXPECT_TRUE (tail.ok);
    EXPECT_EQ (tail.buffer.getSample (0, 39), CountingReader::valueAt (99999, 0));
    EXPECT_EQ (tail.buffer.getMagnitude (0, 40, 60), 0.0f);
    EXPECT_TRUE (readFrom (reader, 200000, 10, 1).ok);
}

TEST (BufferingAudioReader, staleBlocksServeUntilTheirFreshCopyArrives)
{
    juce::TimeSliceThread thread ("test");
    auto source = std::make_shared<CountingReader> (100000, 1);
    qv_dsp::BufferingAudioReader reader (source, thread, 0);
    ASSERT_TRUE (reader.readNextBufferChunk());

    auto replacement = std::make_shared<CountingReader> (100000, 1, 2.0f);
    reader.setSourceReader (replacement);
    EXPECT_EQ (readFrom (reader, 5, 1, 1).buffer.getSample (0, 0), CountingReader::valueAt (5, 0));
    ASSERT_TRUE (reader.readNextBufferChunk());
    EXPECT_EQ (readFrom (reader, 5, 1, 1).buffer.getSample (0, 0), CountingReader::valueAt (5, 0, 2.0f));

    reader.invalidateBuffer (juce::Range<juce::int64> (0, 10));
    EXPECT_TRUE (reader.readNextBufferChunk());
    reader.invalidateBuffer (juce::Range<juce::int64> (50000, 60000)); // outside the window: nothing to do
    EXPECT_FALSE (reader.readNextBufferChunk());
    reader.invalidateBuffer (std::nullopt);
    EXPECT_TRUE (reader.readNextBufferChunk());
}

// While the host loops, the blocks the loop returns to stay in memory however far the reads
// move on, so the jump back is served at once; without a loop they go like any other.
TEST (BufferingAudioReader, keepsTheLoopsReturnInMemoryBesideTheReadWindow)
{
    juce::TimeSliceThread thread ("test");
    auto source = std::make_shared<CountingReader> (10 * 48000, 1);
    qv_dsp::BufferingAudioReader reader (source, thread, 40000); // windows of two blocks
    reader.setLoopReadPosition (1000);
    reader.setNextReadPosition (200000);
    EXPECT_TRUE (reader.readNextBufferChunk());
    EXPECT_FALSE (reader.readNextBufferChunk()); // both windows complete
    EXPECT_TRUE (readFrom (reader, 200000, 256, 1).ok);

    for (const juce::int64 farther : { 300000, 400000 })
    {
        SCOPED_TRACE (farther);
        EXPECT_FALSE (readFrom (reader, farther, 256, 1).ok);
        EXPECT_TRUE (reader.readNextBufferChunk());
        const auto back = readFrom (reader, 1000, 64000, 1);
        EXPECT_TRUE (back.ok) << "the jump back finds its samples";
        EXPECT_EQ (back.buffer.getSample (0, 63999), CountingReader::valueAt (64999, 0));
    }

    reader.setLoopReadPosition (std::nullopt);
    EXPECT_FALSE (readFrom (reader, 300000, 256, 1).ok);
    EXPECT_TRUE (reader.readNextBufferChunk());
    EXPECT_FALSE (readFrom (reader, 1000, 256, 1).ok);
}

TEST (BufferingAudioReader, failingBlocksAreRetriedWithABackOff)
{
    juce::TimeSliceThread thread ("test");
    auto source = std::make_shared<CountingReader> (100000, 1);
    source->fail = true;
    qv_dsp::BufferingAudioReader reader (source, thread, 0);

    EXPECT_TRUE (reader.readNextBufferChunk());
    EXPECT_FALSE (readFrom (reader, 0, 10, 1).ok); // the failed block serves, but says so

    // Straight away the block is not read again, however often the thread asks.
    const auto reads = source->reads.load();
    for (int i = 0; i < 1000; ++i)
        reader.readNextBufferChunk();
    EXPECT_EQ (source->reads.load(), reads);

    // After the back-off it is read again, and a good read ends the failures.
    source->fail = false;
    juce::Thread::sleep (30);
    EXPECT_TRUE (reader.readNextBufferChunk());
    EXPECT_TRUE (readFrom (reader, 0, 10, 1).ok);
}

TEST (BufferingAudioReader, runningThreadFillsTheWindowAndFollowsJumps)
{
    juce::TimeSliceThread thread ("buffering test");
    auto source = std::make_shared<CountingReader> (10 * 48000, 2);
    auto reader = std::make_unique<qv_dsp::BufferingAudioReader> (source, thread, 48000);
    qv_dsp::PossiblyBufferedReader holder (std::move (reader));
    ASSERT_TRUE (holder.isBuffered);
    thread.startThread();

    holder.setReadTimeout (-1); // offline: wait as long as it takes
    auto r = readFrom (*holder.reader, 300000, 512, 2);
    EXPECT_TRUE (r.ok);
    EXPECT_EQ (r.buffer.getSample (1, 511), CountingReader::valueAt (300511, 1));

    holder.setNextReadPosition (100000);
    holder.setReadTimeout (2000);
    EXPECT_TRUE (readFrom (*holder.reader, 100000, 512, 2).ok);
    thread.stopThread (2000);
}

TEST (BufferingAudioReader, aResolvedWindowRestsUntilStaleBlocksANewSourceOrReadsElsewhereNeedIt)
{
    // With its window complete the thread looks at it ever more rarely; each of these must
    // still reach it: what it serves changes once the fresh blocks have been read.
    juce::TimeSliceThread thread ("buffering rest test");
    auto source = std::make_shared<CountingReader> (10 * 48000, 1);
    qv_dsp::BufferingAudioReader reader (source, thread, 48000);
    thread.startThread();
    reader.setReadTimeout (-1);
    ASSERT_TRUE (readFrom (reader, 0, 16, 1).ok);
    reader.setReadTimeout (0); // a missing block is silence, never a wait

    const auto servesWithin = [&reader] (juce::int64 position, float expected)
    {
        const auto until = juce::Time::getMillisecondCounter() + 5000;
        while (readFrom (reader, position, 1, 1).buffer.getSample (0, 0) != expected)
        {
            if (juce::Time::getMillisecondCounter() > until)
                return false;
            juce::Thread::sleep (5);
        }
        return true;
    };

    struct Step
    {
        const char* name;
        std::function<void()> change;
        juce::int64 position;
        float expected;
    };
    auto doubled = std::make_shared<CountingReader> (10 * 48000, 1, 2.0f);
    auto tripled = std::make_shared<CountingReader> (10 * 48000, 1, 3.0f);
    const Step steps[] = {
        { "a new source", [&] { reader.setSourceReader (doubled); }, 100, CountingReader::valueAt (100, 0, 2.0f) },
        { "stale blocks of a rewritten range",
          [&]
          {
              // The source changes under the reader, as a processed file does when a chunk is written.
              doubled->scale = 3.0f;
              reader.invalidateBuffer (juce::Range<juce::int64> (0, 1000));
          },
          100, CountingReader::valueAt (100, 0, 3.0f) },
        // Reads alone move the window: the blocks beyond the old one fill without a seek.
        { "reads further on", [&] { reader.setSourceReader (tripled); }, 400000, CountingReader::valueAt (400000, 0, 3.0f) },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        juce::Thread::sleep (400); // long enough for the longest rest between looks
        step.change();
        EXPECT_TRUE (servesWithin (step.position, step.expected));
    }
    thread.stopThread (2000);
}

TEST (PossiblyBufferedReader, plainReaderIgnoresTheBufferingOperations)
{
    auto source = std::make_shared<CountingReader> (1000, 1);
    qv_dsp::PossiblyBufferedReader holder (source);
    EXPECT_FALSE (holder.isBuffered);
    holder.setNextReadPosition (10);
    holder.setReadTimeout (5);
    holder.invalidateBuffer (std::nullopt);
    EXPECT_TRUE (readFrom (*holder.reader, 0, 10, 1).ok);
    auto other = std::make_shared<CountingReader> (1000, 1, 3.0f);
    holder.replaceSourceReader (other);
    EXPECT_EQ (holder.reader, other);
}

// ---- gain ramps -------------------------------------------------------------------------

TEST (GainRamps, trapezoidInLinearAmplitude)
{
    struct Case
    {
        double time;
        float expectedDb, tolerance;
    };
    // Fade in over [0, 1], -12 dB until 3, fade out over [3, 4].
    for (auto c : { Case { -1.0, 0.0f, 1.0e-5f }, Case { 0.0, 0.0f, 1.0e-5f }, Case { 1.0, -12.0f, 1.0e-4f }, Case { 2.99, -12.0f, 1.0e-4f },
                    Case { 3.5, -4.07f, 0.02f }, Case { 4.0, 0.0f, 1.0e-5f }, Case { 10.0, 0.0f, 1.0e-5f } })
    {
        SCOPED_TRACE (c.time);
        EXPECT_NEAR (qv_dsp::getRampedGainDb (c.time, -12.0f, 0.0, 1.0, 3.0, 4.0), c.expectedDb, c.tolerance);
    }
    EXPECT_EQ (qv_dsp::getRampedGainDb (2.0, -100.0f, 0.0, 1.0, 3.0, 4.0), -100.0f);

    EXPECT_FLOAT_EQ (qv_dsp::getRampInProgress (5.0, 0.0, 10.0), 0.5f);
    EXPECT_FLOAT_EQ (qv_dsp::getRampOutProgress (5.0, 0.0, 10.0), 0.5f);
    EXPECT_EQ (qv_dsp::getRampInProgress (-1.0, 0.0, 10.0), 0.0f);
    EXPECT_EQ (qv_dsp::getRampInProgress (11.0, 0.0, 10.0), 1.0f);
    EXPECT_EQ (qv_dsp::getRampOutProgress (11.0, 0.0, 10.0), 0.0f);
    // A ramp of zero length is a step, never a division by zero.
    EXPECT_EQ (qv_dsp::getRampInProgress (5.0, 5.0, 5.0), 1.0f);
    EXPECT_EQ (qv_dsp::getRampInProgress (4.9, 5.0, 5.0), 0.0f);
    EXPECT_TRUE (std::isfinite (qv_dsp::getRampedGainDb (5.0, -6.0f, 5.0, 5.0, 5.0, 5.0)));
}

// ---- audio recorder -----------------------------------------------------------------------

class AudioRecorderTest : public qv_test::TempHomeTest
{
};

TEST_F (AudioRecorderTest, recordsA16BitFileAndDoesNothingUnprepared)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("take.wav");
    qv_dsp::AudioRecorder recorder;
    recorder.startRecording (file);
    EXPECT_FALSE (recorder.isRecording());
    EXPECT_FALSE (file.exists());

    recorder.prepare ({ 44100.0, 512, 2 });
    recorder.startRecording (file);
    ASSERT_TRUE (recorder.isRecording());
    const auto audio = qv_test::audio::sine (44100.0, 1.0, 440.0, 0.5f, 2);
    for (int start = 0; start + 441 <= audio.getNumSamples(); start += 441)
    {
        juce::AudioBuffer<float> block (const_cast<float* const*> (audio.getArrayOfReadPointers()), 2, start, 441);
        recorder.writeBuffer (block);
    }
    EXPECT_EQ (recorder.getNumSamplesHandedOver(), 44100);
    recorder.stop();
    EXPECT_FALSE (recorder.isRecording());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->lengthInSamples, 44100);

    recorder.release();
    recorder.startRecording (file);
    EXPECT_FALSE (recorder.isRecording());
}
} // namespace
