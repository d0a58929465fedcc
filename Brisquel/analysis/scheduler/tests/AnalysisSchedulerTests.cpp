#include "SchedulerTestSupport.h"

#include <Brisquel/parameters/ProductParameters.h>

#include <proto/brisquel_state.pb.h>

#include <qv_dsp/files/WavAudioFormatWriter.h>
#include <qv_sedtools/lanes/LabelLane.h>
#include <qv_util/qv_util.h>

#include <gtest/gtest.h>

#include <tuple>

namespace
{
using namespace scheduler_test;
using qv_test::waitFor;

juce::AudioBuffer<float> readRange (const juce::File& file, juce::Range<juce::int64> range)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels), static_cast<int> (range.getLength()));
    reader->read (&audio, 0, audio.getNumSamples(), range.getStart(), true, true);
    return audio;
}

/** Counts the scheduler's state notices. */
class StateNoticeCounter : public PluginModelObject
{
public:
    using PluginModelObject::PluginModelObject;

    void analysisManagerStateChanged (AnalysisManager*, bool) override { ++notifications; }

    int notifications = 0;
};
} // namespace

TEST_F (SchedulerTest, AnalysesALongFileChunkByChunkToTheEnd)
{
    AnalysisManager manager (fakeOptions());
    TestController controller (manager);
    AnalysisStateLogger logger (&controller);
    StateNoticeCounter checker (&controller);

    const auto dry = writeDry ("speech.wav", 70.0);
    manager.suspendQueueing();
    auto analysable = Analysable::create ("long", &controller, dry, nullptr, {});
    const auto chunks = analysable->getChunks();
    ASSERT_EQ (chunks.size(), 3);

    // Blank the processed copy, so that every chunk written shows in the file.
    ASSERT_TRUE (waitFor ([&] { return ! analysable->processedFileCopyPending && analysable->getProcessedFile().existsAsFile(); }, 20000));
    const auto processed = analysable->getProcessedFile();
    const auto total = analysable->getLengthInSamples();
    {
        auto writer = qv_dsp::WavAudioFormatWriter::openExisting (processed, 0, total);
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> zeros (2, 65536);
        zeros.clear();
        for (juce::int64 done = 0; done < total; done += zeros.getNumSamples())
            writer->writeFloats (zeros.getArrayOfReadPointers(), static_cast<int> (std::min<juce::int64> (zeros.getNumSamples(), total - done)));
    }

    // The chain changes the audio, so a written chunk shows as no longer blank in its own
    // middle, while the chunks still waiting stay blank there.
    const auto middleOf = [] (const AnalysableChunk& chunk)
    {
        const auto core = chunk.getSampleRange (false);
        return juce::Range<juce::int64>::withStartAndLength (core.getStart() + core.getLength() / 2, 4800);
    };
    const auto isBlank = [&] (const AnalysableChunk& chunk) { return readRange (processed, middleOf (chunk)).getMagnitude (0, 4800) == 0.0f; };

    std::vector<AnalysableChunk*> finishedOrder;
    int writtenWhenAnnounced = 0, blankWhenOthersFinished = 0;
    controller.onAudioChanged = [&] (std::shared_ptr<AnalysableChunk> chunk)
    {
        finishedOrder.push_back (chunk.get());
        writtenWhenAnnounced += isBlank (*chunk) ? 0 : 1;
        for (auto& other : chunks)
            if (std::find (finishedOrder.begin(), finishedOrder.end(), other.get()) == finishedOrder.end())
                blankWhenOthersFinished += isBlank (*other) ? 1 : 0;
    };

    // Progress need not grow steadily (a measured rate can make the rest look longer), but
    // it is reported on the way.
    bool sawPartialProgress = false, sawTimeLeft = false, sawRunningChunk = false;
    manager.resumeQueueing();
    ASSERT_TRUE (waitFor ([&]
    {
        const auto status = manager.getStatus();
        if (status.summary.running)
        {
            sawPartialProgress = sawPartialProgress || (status.summary.progress > 0.0 && status.summary.progress < 1.0);
            sawTimeLeft = sawTimeLeft || status.summary.secondsLeft.has_value();
            sawRunningChunk = sawRunningChunk || ! status.runningChunks.empty();
        }
        return manager.getState().processedChunkCount == 3 && isIdle (manager);
    }, 60000));

    EXPECT_EQ (finishedOrder.size(), 3u);
    EXPECT_EQ (writtenWhenAnnounced, 3);
    EXPECT_EQ (blankWhenOthersFinished, 2 + 1); // two waiting after the first, one after the second
    for (auto& chunk : chunks)
    {
        const auto cache = chunk->getAnalysisCache();
        EXPECT_NE (cache.inferenceLabels, nullptr);
        EXPECT_TRUE (manager.getRequiredInferenceSteps (chunk).isEmpty());
    }

    EXPECT_TRUE (sawPartialProgress);
    EXPECT_TRUE (sawTimeLeft);
    EXPECT_TRUE (sawRunningChunk);
    const auto summary = manager.getStatus().summary;
    EXPECT_TRUE (summary.finished);
    EXPECT_EQ (summary.progress, 1.0);

    EXPECT_GT (checker.notifications, 6);
    // The state file is written beside the scheduler: it follows soon, with the last state.
    EXPECT_TRUE (waitFor ([&] { return AnalysisStateLogger::getStateFile().loadFileAsString() == AnalysisStateLogger::toJson (manager); }));
    const auto state = juce::JSON::parse (AnalysisStateLogger::getStateFile());
    EXPECT_EQ (state["is running"], juce::var (false));
    EXPECT_EQ (state["blocks_queued"], juce::var (0));
    EXPECT_EQ (state["blocks_finished"], juce::var (3));
    EXPECT_FALSE (state.hasProperty ("analysis_error"));
}

// While a chunk is in inference the next one's request waits at the worker: the in-pairs
// worker answers a request only once the one after it has come, so sending one request at a
// time would never finish.
TEST_F (SchedulerTest, TheNextChunksRequestIsSentWhileAChunkIsInInference)
{
    setEnvironment ("FAKE_WORKER_MODE", "in-pairs");
    AnalysisManager manager (fakeOptions());
    TestController controller (manager);
    auto first = Analysable::create ("first", &controller, writeDry ("first.wav", 40.0), nullptr, {});
    auto second = Analysable::create ("second", &controller, writeDry ("second.wav", 40.0), nullptr, {});
    ASSERT_EQ (first->getChunks().size() + second->getChunks().size(), 4u);

    ASSERT_TRUE (waitFor ([&] { return manager.getState().processedChunkCount == 4 && isIdle (manager); }, 60000));
    EXPECT_FALSE (first->inferenceFailed.load());
    EXPECT_FALSE (second->inferenceFailed.load());
    for (const auto& analysable : { first, second })
        for (const auto& chunk : analysable->getChunks())
            EXPECT_TRUE (manager.getRequiredInferenceSteps (chunk).isEmpty());
    EXPECT_TRUE (manager.getStatus().summary.finished);
}

TEST_F (SchedulerTest, AResultThatBecameOutdatedIsDroppedAndTheChunkProcessedAgain)
{
    AnalysisManager manager (fakeOptions());
    TestController controller (manager);
    auto analysable = Analysable::create ("again", &controller, writeDry ("short.wav", 40.0), nullptr, {});
    const auto chunks = analysable->getChunks();
    ASSERT_EQ (chunks.size(), 2);

    // The first chunk is queued again the moment its processing starts: whatever that run
    // makes must not be taken.
    bool requeued = false;
    controller.onAlgorithmicStart = [&] (std::shared_ptr<AnalysableChunk> chunk)
    {
        if (! requeued && chunk == chunks[0])
        {
            requeued = true;
            manager.queueChunks ({ chunk });
        }
    };

    ASSERT_TRUE (waitFor ([&] { return manager.getState().processedChunkCount == 2 && isIdle (manager); }, 60000));
    EXPECT_TRUE (requeued);
    EXPECT_EQ (controller.algorithmicStarts[chunks[0].get()], 2);
    EXPECT_EQ (controller.algorithmicStarts[chunks[1].get()], 1);
    EXPECT_EQ (manager.getState().processedChunkCount, 2);
}

// The cleaned voice deleted (its cache folder emptied by a user or a tidy-up) as the chunk's
// processing starts: the chain may not have read it yet, and went on from the dry audio or
// from nothing. That result was once written as the chunk's processed audio.
TEST_F (SchedulerTest, AChunkWhoseCleanedVoiceGoesDuringItsProcessingIsAnalysedAgain)
{
    AnalysisManager manager (fakeOptions());
    TestController controller (manager);
    auto analysable = Analysable::create ("gone", &controller, writeDry ("gone.wav", 40.0), nullptr, {});
    const auto chunks = analysable->getChunks();
    ASSERT_EQ (chunks.size(), 2);

    juce::File deleted;
    controller.onAlgorithmicStart = [&] (std::shared_ptr<AnalysableChunk> chunk)
    {
        if (deleted == juce::File() && chunk == chunks[0])
        {
            deleted = chunk->getAnalysisCache().cleanedVoiceFile;
            deleted.deleteFile();
        }
    };

    ASSERT_TRUE (waitFor ([&] { return manager.getState().processedChunkCount == 2 && isIdle (manager); }, 60000));
    ASSERT_TRUE (deleted.getFileName().startsWith ("iso_")) << deleted.getFullPathName();
    EXPECT_EQ (controller.algorithmicStarts[chunks[0].get()], 2);
    EXPECT_EQ (controller.algorithmicStarts[chunks[1].get()], 1);
    EXPECT_TRUE (chunks[0]->getAnalysisCache().cleanedVoiceFile.existsAsFile());
    for (const auto& chunk : chunks)
        EXPECT_TRUE (manager.getRequiredInferenceSteps (chunk).isEmpty());
    EXPECT_FALSE (analysable->inferenceFailed.load());
}

TEST_F (SchedulerTest, AFailedInferenceStopsOnlyItsOwnAnalysable)
{
    setEnvironment ("FAKE_WORKER_MODE", "error");
    AnalysisManager manager (fakeOptions());
    TestController controller (manager);
    AnalysisStateLogger logger (&controller);
    auto failing = Analysable::create ("failing", &controller, writeDry ("a.wav", 40.0), nullptr, {});

    ASSERT_TRUE (waitFor ([&] { return failing->inferenceFailed.load() && isIdle (manager); }, 30000));
    const auto state = manager.getState();
    EXPECT_EQ (state.errorText, "Inference failed - error: fake worker failure");
    EXPECT_EQ (state.inferenceResult, InferenceChunkProcessor::Result::Failed); // the last run's
    EXPECT_EQ (state.processedChunkCount, 0);

    const auto status = manager.getStatus();
    EXPECT_EQ (status.failedAnalysableCount, 1);
    EXPECT_EQ (status.errorText, state.errorText);

    // The error stays in the state file with every later notification (written beside the
    // scheduler: the file is looked at once it holds the newest state).
    AnalysisStateLogger::getStateFile().deleteFile();
    manager.notifyStateChange (false);
    EXPECT_TRUE (waitFor ([&] { return AnalysisStateLogger::getStateFile().loadFileAsString() == AnalysisStateLogger::toJson (manager); }));
    EXPECT_EQ (juce::JSON::parse (AnalysisStateLogger::getStateFile())["analysis_error"], juce::var (state.errorText));

    // Once the analysable is gone it no longer counts, and nothing keeps its chunks.
    std::vector<std::weak_ptr<AnalysableChunk>> chunks;
    for (const auto& chunk : failing->getChunks())
        chunks.push_back (chunk);
    failing.reset();
    EXPECT_EQ (manager.getStatus().failedAnalysableCount, 0);
    EXPECT_TRUE (waitFor ([&] { return std::all_of (chunks.begin(), chunks.end(), [] (const auto& c) { return c.expired(); }); }, 2000))
        << "a chunk of the analysable is still referenced";
}

TEST_F (SchedulerTest, RequiredInferenceStepsFollowTheParametersAndTheCache)
{
    AnalysisManager manager (fakeOptions());
    TestController controller (manager);
    manager.suspendQueueing(); // nothing runs: only the decision is looked at
    auto analysable = Analysable::create ("steps", &controller, writeDry ("b.wav", 5.0), nullptr, {});
    const auto chunk = analysable->getChunks()[0];
    const auto enableClean = bq_sections::clean.getEnableParameter();
    const auto enableLowend = bq_sections::lowend.getEnableParameter();

    using S = InferenceStep;
    struct Case
    {
        const char* name;
        bool clean, lowend;
        float noiseGain, recoverHighs, recoverLowend;
        const char* lowcutMode;
        bool regionsOnly;
        juce::Array<InferenceStep> expected;
    };
    const Case cases[] = {
        { "everything wanted", true, true, -20.0f, 50.0f, 0.0f, "Pitch-based", false, { S::Isolation, S::Bandwidth, S::Detection, S::Pitch } },
        { "no bandwidth, noise kept", true, true, 0.0f, 0.0f, 0.0f, "Off", false, { S::Detection, S::Pitch } },
        { "noise gain inside the zero tolerance", true, false, -0.0001f, 0.0f, 0.0f, "Off", false, { S::Detection, S::Pitch } },
        { "low end alone asks bandwidth and isolation", false, false, -20.0f, 0.0f, 50.0f, "Off", false, { S::Isolation, S::Bandwidth, S::Detection } },
        { "pitch-based low cut without clean", false, true, 0.0f, 0.0f, 0.0f, "Pitch-based", false, { S::Detection, S::Pitch } },
        { "custom low cut without clean", false, true, 0.0f, 0.0f, 0.0f, "Custom", false, { S::Detection } },
        { "regions only", true, true, -20.0f, 50.0f, 50.0f, "Pitch-based", true, { S::Detection } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        analysable->setParameterValue (*enableClean, c.clean, ParameterChangeSource::loaded);
        analysable->setParameterValue (*enableLowend, c.lowend, ParameterChangeSource::loaded);
        analysable->setParameterValue (bq_params::noiseReverbGain, c.noiseGain, ParameterChangeSource::loaded);
        analysable->setParameterValue (bq_params::recoverHighsAmount, c.recoverHighs, ParameterChangeSource::loaded);
        analysable->setParameterValue (bq_params::recoverLowend, c.recoverLowend, ParameterChangeSource::loaded);
        analysable->setParameterValue (bq_params::lowcutMode, c.lowcutMode, ParameterChangeSource::loaded);
        analysable->regionsOnly = c.regionsOnly;
        EXPECT_EQ (manager.getRequiredInferenceSteps (chunk), c.expected);
    }

    // Results already in the cache are not asked for again; a bandwidth file only counts
    // under its own name.
    analysable->regionsOnly = false;
    analysable->setParameterValue (*enableClean, true, ParameterChangeSource::loaded);
    analysable->setParameterValue (bq_params::noiseReverbGain, -20.0f, ParameterChangeSource::loaded);
    analysable->setParameterValue (bq_params::recoverHighsAmount, 50.0f, ParameterChangeSource::loaded);
    {
        auto cache = chunk->lockAnalysisCache();
        cache->cleanedVoiceFile = home().getChildFile ("iso_x.wav");
        cache->cleanedVoiceFile.create();
        cache->bandwidthExtensionFile = home().getChildFile ("other_name.wav");
        cache->bandwidthExtensionFile.create();
        cache->inferenceLabels = qv_sedtools::LabelLane::create ("Detection");
        cache->pitchValues = { 100.0f };
    }
    EXPECT_EQ (manager.getRequiredInferenceSteps (chunk), juce::Array<InferenceStep> { S::Bandwidth });
    chunk->lockAnalysisCache()->bandwidthExtensionMissing = true;
    EXPECT_TRUE (manager.getRequiredInferenceSteps (chunk).isEmpty());

    // A clip too short for one pitch frame (257 samples at 16 kHz) is not asked for its pitch,
    // which could only fail; one just long enough is.
    for (const auto& [name, samples, pitch] : { std::tuple { "15 ms", 661, false }, std::tuple { "17 ms", 750, true } })
    {
        SCOPED_TRACE (name);
        const auto file = home().getChildFile (juce::String ("short ") + name + ".wav");
        ASSERT_TRUE (qv_test::audio::writeWav (file, qv_test::audio::sine (44100.0, samples / 44100.0, 220.0), 44100.0));
        auto clip = Analysable::create ("clip", &controller, file, nullptr, {});
        ASSERT_EQ (clip->getChunks().size(), 1);
        EXPECT_EQ (manager.getRequiredInferenceSteps (clip->getChunks()[0]).contains (S::Pitch), pitch);
    }
}

// A stored analysis of 3 s over a recording that now holds 2 s: its results cannot all be
// written. It once ended as if complete; now it ends as failed, with a reason to show.
TEST_F (SchedulerTest, AnAnalysisWhoseProcessedAudioCannotBeWrittenEndsAsFailed)
{
    AnalysisManager manager (fakeOptions());
    TestController controller (manager);
    brisquel::AnalysableState stored;
    manager.suspendQueueing();
    Analysable::create ("original", &controller, writeDry ("take.wav", 3.0), nullptr, {})->toProto (stored);
    ASSERT_EQ (stored.length_in_samples(), (juce::int64) (3.0 * rate));
    // Its cache gone (another machine, a cleaned cache): the processed audio is made again
    // from the recording as it is now.
    stored.clear_cache_folder();

    auto restored = Analysable::createFromState ("restored", &controller, writeDry ("shorter.wav", 2.0), stored, {}, false);
    manager.resumeQueueing();
    restored->queueChunksInRange (std::nullopt);

    ASSERT_TRUE (waitFor ([&] { return restored->inferenceFailed.load() && isIdle (manager); }, 30000))
        << "the analysis ended as if complete";
    EXPECT_TRUE (manager.getStatus().errorText.startsWith ("The processed audio could not be written to "))
        << manager.getStatus().errorText;
    EXPECT_EQ (manager.getStatus().failedAnalysableCount, 1);
}
