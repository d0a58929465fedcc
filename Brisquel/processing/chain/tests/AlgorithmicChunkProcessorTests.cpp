#include <Brisquel/processing/chain/AlgorithmicChunkProcessor.h>

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/ParameterSection.h>
#include <Brisquel/processing/steps/OutputPeakLimiter.h>

#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>

#include <atomic>

namespace
{
class ChainTest : public qv_test::TempHomeTest
{
protected:
    /** A snapshot over [start, start + seconds] of a dry file of `fileSeconds`, with a
        processing buffer full of garbage as a fresh allocation could be. */
    std::shared_ptr<AlgorithmicChunkProcessor::Snapshot> makeSnapshot (double start, double seconds, double fileSeconds)
    {
        const auto folder = home().getChildFile ("analysis");
        folder.createDirectory();
        const auto dry = home().getChildFile ("dry.wav");
        qv_test::audio::writeWav (dry, qv_test::audio::sine (rate, fileSeconds, 440.0, 0.5f, 2), rate, 24);

        auto data = std::make_shared<AlgorithmicChunkProcessor::Snapshot> (folder);
        data->dryFile = dry;
        data->sampleRate = rate;
        data->range = { start, start + seconds };
        data->buffer.setSize (2, static_cast<int> (rate * seconds));
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (data->buffer.getWritePointer (c), 7.0f, data->buffer.getNumSamples());
        data->cache.levelChangeDb = { 1.0f, 2.0f };
        return data;
    }

    /** Every section switched off: the chain then only moves the dry audio through. */
    static void switchSectionsOff (AlgorithmicChunkProcessor::Snapshot& data)
    {
        data.parameters = Analysable::createDefaultParameterState();
        for (auto* section : ParameterSection::getAll())
            data.parameters.setProperty (section->getEnableParameter()->getId(), false, nullptr);
    }

    /** Runs a processor to its end and reports whether onFinished came. */
    bool runToEnd (std::shared_ptr<AlgorithmicChunkProcessor::Snapshot> data, juce::StringArray* errors = nullptr)
    {
        juce::WaitableEvent finished;
        juce::CriticalSection errorLock;
        AlgorithmicChunkProcessor processor (data, [&] { finished.signal(); },
                                             [&] (const juce::String& e) { const juce::ScopedLock sl (errorLock); if (errors) errors->add (e); });
        const bool done = finished.wait (10000);
        processor.stopThread (-1);
        return done;
    }

    const double rate = 48000.0;
};
} // namespace

TEST_F (ChainTest, FillsTheBufferWithTheDryAudioAndNothingLeftFromBefore)
{
    // The file ends 0.5 s into the chunk: the rest of the buffer must be silence, not what
    // the allocation held.
    auto data = makeSnapshot (1.0, 2.0, 2.5);
    switchSectionsOff (*data);
    ASSERT_TRUE (runToEnd (data));

    const auto dry = qv_test::audio::readFile (data->dryFile);
    const int start = static_cast<int> (rate);
    const int filled = static_cast<int> (rate * 1.5);
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < filled - static_cast<int> (rate / 10); i += 997)
            ASSERT_NEAR (data->buffer.getSample (c, i), dry.getSample (c, start + i), 2.0e-3f) << i;
        // The abrupt end of the file is sub-audio bias enough to be filtered, so the silence
        // after it holds the filter's small tail, never what the allocation held.
        EXPECT_LT (data->buffer.getMagnitude (c, filled, data->buffer.getNumSamples() - filled), 0.01f);
    }
    EXPECT_TRUE (data->cache.levelChangeDb.isEmpty());
}

TEST_F (ChainTest, EndsWithEverySamplePastTheCeilingBroughtUnderIt)
{
    // A dry file at 0.5 through a chain that moves it as it is: the limiter has nothing to do.
    // The same file 1.96 times as loud peaks past the ceiling and must come out under it.
    for (const float gain : { 1.0f, 1.96f })
    {
        SCOPED_TRACE (gain);
        auto data = makeSnapshot (0.0, 2.0, 2.0);
        auto loud = qv_test::audio::sine (rate, 2.0, 440.0, 0.5f * gain, 2);
        ASSERT_TRUE (qv_test::audio::writeWav (data->dryFile, loud, rate, 24));
        switchSectionsOff (*data);
        ASSERT_TRUE (runToEnd (data));

        const auto peak = data->buffer.getMagnitude (0, data->buffer.getNumSamples());
        if (gain > 1.0f)
        {
            EXPECT_LE (peak, OutputPeakLimiter::ceiling);
            EXPECT_GT (peak, 0.9f * OutputPeakLimiter::ceiling) << "lowered no more than the peaks need";
        }
        else
        {
            // Nor does the sub-audio filter: the tone's edges leave no overshoot.
            EXPECT_NEAR (peak, 0.5f, 0.01f);
        }
    }
}

TEST_F (ChainTest, AMissingDryFileIsReportedAndLeavesSilence)
{
    auto data = makeSnapshot (0.0, 1.0, 1.0);
    data->dryFile.deleteFile();

    juce::StringArray errors;
    ASSERT_TRUE (runToEnd (data, &errors));
    // The later steps that need the dry file report it as well; the chain still ends.
    ASSERT_FALSE (errors.isEmpty());
    EXPECT_EQ (errors[0], "Analyser::copyBufferToProcessing() - No samples or channels to copy");
    EXPECT_TRUE (errors.contains ("Failed to load dry audio file for LUFS computation: " + data->dryFile.getFullPathName()));
    EXPECT_TRUE (errors.contains ("LUFS info not available in processLevelling"));
    EXPECT_EQ (data->buffer.getMagnitude (0, data->buffer.getNumSamples()), 0.0f);
}

TEST_F (ChainTest, RemovesOnlyTheStaleDebugFilesOfItsOwnStart)
{
    auto data = makeSnapshot (12.3456, 1.0, 14.0);
    const auto folder = data->analysisFolder;
    const juce::StringArray doomed { "chunk12346_before_a.wav", "chunk12346_before_.txt" };
    const juce::StringArray kept { "chunk12345_before_a.wav", "chunk12346_after_a.wav", "xchunk12346_before_a.wav" };
    for (auto& name : doomed)
        folder.getChildFile (name).create();
    for (auto& name : kept)
        folder.getChildFile (name).create();
    folder.getChildFile ("chunk12346_before_folder").createDirectory();

    ASSERT_TRUE (runToEnd (data));
    for (auto& name : doomed)
        EXPECT_FALSE (folder.getChildFile (name).exists()) << name;
    for (auto& name : kept)
        EXPECT_TRUE (folder.getChildFile (name).exists()) << name;
    EXPECT_TRUE (folder.getChildFile ("chunk12346_before_folder").isDirectory());
}

TEST_F (ChainTest, AStoppedChunkCallsNeitherCallbackAgain)
{
    // The error callback of step 3 holds the chain until the test has asked it to stop; the
    // next cancellation check then ends the chain.
    auto data = makeSnapshot (0.0, 1.0, 1.0);
    data->dryFile.deleteFile();

    juce::WaitableEvent inStep, release;
    std::atomic<bool> finished { false };
    auto processor = std::make_unique<AlgorithmicChunkProcessor> (
        data, [&] { finished = true; }, [&] (const juce::String&) { inStep.signal(); release.wait (10000); });

    ASSERT_TRUE (inStep.wait (10000));
    processor->signalThreadShouldExit();
    release.signal();
    processor.reset();
    EXPECT_FALSE (finished);
}

TEST_F (ChainTest, AnEmptyCompletionIsOnlyAWarning)
{
    auto data = makeSnapshot (0.0, 0.5, 0.5);
    AlgorithmicChunkProcessor processor (data, nullptr, nullptr);
    EXPECT_TRUE (processor.waitForThreadToExit (10000));
}

TEST (ChainSlices, SliceLengthUsesTheSinglePrecisionHundredth)
{
    EXPECT_EQ (AlgorithmicChunkProcessor::getSliceLength (48000.0), 479);
    EXPECT_EQ (AlgorithmicChunkProcessor::getSliceLength (44100.0), 440);
}

namespace
{
class ChainSignals : public qv_test::TempHomeTest {};
} // namespace

// Every step must finish on awkward chunks without leaving NaN or infinity behind, and
// levels above full scale stay in the float buffer instead of being clipped.
TEST_F (ChainSignals, AwkwardChunksFinishWithFiniteAudio)
{
    struct Case { const char* name; int channels; double seconds; std::function<float (int)> sample; };
    juce::Random random (7);
    const Case cases[] = {
        { "silence", 2, 3.0, [] (int) { return 0.0f; } },
        { "DC", 1, 3.0, [] (int) { return 0.5f; } },
        { "full-scale noise", 2, 3.0, [&random] (int) { return random.nextFloat() * 2.0f - 1.0f; } },
        { "shorter than one block", 1, 0.005, [] (int i) { return i % 2 == 0 ? 0.3f : -0.3f; } },
        { "mono speech-like tone", 1, 3.0, [] (int i) { return 0.2f * static_cast<float> (std::sin (i * 0.05) * std::sin (i * 0.0003)); } },
    };
    const double rate = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto n = static_cast<int> (rate * c.seconds);
        juce::AudioBuffer<float> audio (c.channels, n);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < n; ++i)
                audio.setSample (ch, i, c.sample (i));

        const auto folder = home().getChildFile (juce::String (c.name).replaceCharacter (' ', '_'));
        folder.createDirectory();
        auto data = std::make_shared<AlgorithmicChunkProcessor::Snapshot> (folder);
        data->dryFile = folder.getChildFile ("dry.wav");
        qv_test::audio::writeWav (data->dryFile, audio, rate, 32);
        data->sampleRate = rate;
        data->range = { 0.0, c.seconds };
        data->buffer.setSize (c.channels, n);
        data->parameters = Analysable::createDefaultParameterState();

        juce::WaitableEvent finished;
        {
            AlgorithmicChunkProcessor processor (data, [&] { finished.signal(); }, nullptr);
            ASSERT_TRUE (finished.wait (30000));
        }

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (std::isfinite (data->buffer.getSample (ch, i))) << ch << " " << i;
        EXPECT_TRUE (std::isfinite (data->cache.levellingGainDb));
        EXPECT_FALSE (data->regions.isEmpty());
    }
}

TEST_F (ChainSignals, DestroyingTheProcessorCancelsALongChunk)
{
    const double rate = 48000.0;
    auto data = std::make_shared<AlgorithmicChunkProcessor::Snapshot> (home());
    data->dryFile = home().getChildFile ("dry.wav");
    qv_test::audio::writeWav (data->dryFile, qv_test::audio::noise (rate, 30.0, 0.3f, 2), rate, 24);
    data->sampleRate = rate;
    data->range = { 0.0, 30.0 };
    data->buffer.setSize (2, static_cast<int> (rate * 30.0));
    data->parameters = Analysable::createDefaultParameterState();

    std::atomic<bool> finished { false };
    auto processor = std::make_unique<AlgorithmicChunkProcessor> (data, [&] { finished = true; }, nullptr);
    juce::Thread::sleep (50);
    processor.reset();
    EXPECT_FALSE (finished);
}
