/*
 * Runs a generated recording through an AnalysisManager whose inference is answered by a fake
 * worker process, then checks what TimelineFeed publishes and how far an edit spreads. The fixture
 * builds a chain of manager, host, analysable and feed, waits for the first analysis, and takes
 * the chain apart again from the far end. One test compares two successive models of the feed by
 * their shared data, the other compares the processed audio before and after two edits. The second
 * test depends on the chunk layout: 15 s lies in the first chunk, 45 s in the middle one and 62 to
 * 69 s in the last.
 */
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/model/AnalysableChunk.h>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/ui/editor/curves/CurveStrokes.h>
#include <Brisquel/ui/editor/feeds/TimelineFeed.h>
#include <Brisquel/ui/editor/intents/ModelSpotIntents.h>
#include <Brisquel/ui/editor/spots/SpotEditor.h>

#include <support/TempHome.h>
#include <support/TestAudio.h>
#include <support/TestEnvironment.h>

#include <gtest/gtest.h>

using qv_test::waitFor;

namespace
{
/** The node the analysis hangs under: the manager, an undo manager and one region over the
    whole recording, as the standalone program has it. */
class Host : public PluginModelObject
{
public:
    // The manager is the parent node as well as a plain reference, so it has to outlive the host.
    explicit Host (AnalysisManager& m) : PluginModelObject (&m), manager (m) {}

    AnalysisManager* getAnalysisManager() override { return &manager; }
    std::shared_ptr<juce::UndoManager> getUndoManager() override { return undo; }
    juce::Array<std::shared_ptr<Analysable>> getActiveAnalysables() override { return { analysable }; }
    double getSampleRate() override { return 48000.0; }
    // The host exists before its recording, since Analysable::create takes the host as an
    // argument, and TearDown clears the recording before the host. In both spans the pointer is
    // null and the list is empty. Otherwise the region runs from sample 0 to the full length, 70 s
    // or 3360000 samples here.
    juce::Array<ActivePlaybackRegion> getActivePlaybackRegions() override
    {
        if (analysable == nullptr)
            return {};
        return { { analysable, 0, analysable->getLengthInSamples(), 0, 1.0 } };
    }

    AnalysisManager& manager;
    std::shared_ptr<juce::UndoManager> undo = std::make_shared<juce::UndoManager>();
    std::shared_ptr<Analysable> analysable;
};

float rms (const juce::AudioBuffer<float>& audio, double from, double to)
{
    const auto start = static_cast<int> (from * 48000.0);
    return audio.getRMSLevel (0, start, static_cast<int> (to * 48000.0) - start);
}

// Exact comparison of channel 0 over [from, to), without a tolerance, because audio that was not
// processed again must keep its very samples. The caller makes sure that both buffers reach as far
// as the end time.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, double from, double to)
{
    for (auto i = static_cast<int> (from * 48000.0); i < static_cast<int> (to * 48000.0); ++i)
        if (a.getSample (0, i) != b.getSample (0, i))
            return false;
    return true;
}
} // namespace

/** A 70 s recording (three chunks) run through the real analysis with the stand-in worker. */
class AnalysedRecordingTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The variables are set before the manager exists, so that a worker process it starts can
        // inherit them.
        environment.set ("FAKE_WORKER_LOG", home().getChildFile ("fake_worker.log").getFullPathName());
        environment.set ("FAKE_WORKER_IDLE_MS", "20000");
        environment.set ("FAKE_WORKER_MODE", "echo");

        InferenceChunkProcessor::Options options;
        options.workerProgram = juce::File (BQ_FAKE_WORKER_PATH);
        options.requestConnectTimeoutMs = 5000;
        options.heartbeatConnectTimeoutMs = 5000;
        options.answerTimeoutMs = 10000;
        manager = std::make_unique<AnalysisManager> (options);
        host = std::make_unique<Host> (*manager);

        const auto dry = home().getChildFile ("voice.wav");
        ASSERT_TRUE (qv_test::audio::writeWav (dry, qv_test::audio::noise (48000.0, 70.0, 0.3f, 1), 48000.0, 24));
        host->analysable = Analysable::create ("voice", host.get(), dry, nullptr, {});
        ASSERT_EQ (host->analysable->getChunks().size(), 3);
        ASSERT_TRUE (waitUntilAnalysed (3));
        // The tests read the undo description after an edit, so nothing from the setup may remain
        // in the history.
        host->undo->clearUndoHistory();
        feed = std::make_unique<bq2::editor::TimelineFeed> (host.get());
    }

    // Takes children down before their parents: the feed hangs under the host and the host under
    // the manager. GoogleTest also calls this after a fatal failure in SetUp, when the feed may
    // still be null.
    void TearDown() override
    {
        feed = nullptr;
        host->analysable = nullptr;
        host = nullptr;
        manager = nullptr;
        environment.restore();
        TempHomeTest::TearDown();
    }

    /** Until the manager has finished `count` chunks in all and every chunk shows its data. */
    bool waitUntilAnalysed (int count)
    {
        return waitFor ([&]
        {
            const auto state = manager->getState();
            // The count runs over the manager's whole life. It is needed beside the idle checks,
            // because a manager that has not yet queued an edit's chunks looks just as idle as one
            // that has finished them.
            if (state.processedChunkCount < count || ! state.queue.isEmpty() || state.chunkInInference != nullptr
                || state.chunkInAlgorithmicProcessing != nullptr)
                return false;
            for (const auto& chunk : host->analysable->getChunks())
            {
                const auto cache = chunk->getAnalysisCache();
                if (cache.processedPeaks == nullptr || cache.dryPeaks == nullptr || cache.processedDisplayVersion == 0)
                    return false;
            }
            return true;
        }, 120000);
    }

    // Reads the whole processed file while holding its lock, so that a writer taking the same lock
    // cannot change it halfway. The result is a separate buffer, which lets a test keep the state
    // before an edit.
    juce::AudioBuffer<float> processedAudio() const
    {
        const juce::ScopedLock sl (host->analysable->processedFileLock);
        return qv_test::audio::readFile (host->analysable->getProcessedFile());
    }

    // Members are destroyed in reverse order, which gives the same sequence as TearDown: feed,
    // host, manager, environment.
    qv_test::EnvironmentOverrides environment;
    std::unique_ptr<AnalysisManager> manager;
    std::unique_ptr<Host> host;
    std::unique_ptr<bq2::editor::TimelineFeed> feed;
};

TEST_F (AnalysedRecordingTest, theFeedShowsTheAnalysisAndKeepsChunkDataForRegionEdits)
{
    const auto model = feed->updateModel();
    ASSERT_EQ (model.clips.size(), 1u);
    const auto& clip = model.clips[0];
    EXPECT_EQ (clip.sourceId, "voice");
    EXPECT_NEAR (clip.end, 70.0, 1.0e-9);
    EXPECT_EQ (clip.inputWaveform.size(), 3u);
    EXPECT_EQ (clip.outputWaveform.size(), 3u);
    EXPECT_EQ (clip.spectrumBlocks.size(), 3u);
    ASSERT_NE (clip.inputLevels, nullptr);
    ASSERT_NE (clip.outputLevels, nullptr);
    // An amplitude of 0.3 is about -10.5 dB, so -30 leaves a wide margin.
    EXPECT_GT (clip.inputLevels->percentiles().p98, -30.0f) << "noise at 0.3 is loud";
    EXPECT_GE (clip.levelReference, 0.0f);
    EXPECT_EQ (std::fmod (clip.levelReference, 3.0f), 0.0f);
    ASSERT_EQ (clip.viewModel->chunkSpans.size(), 3u);
    for (const auto& span : clip.viewModel->chunkSpans)
        EXPECT_EQ (span.status, bq_ui::ChunkStatus::analysed);
    EXPECT_EQ (clip.viewModel->rideCurve.size(), 3u);
    EXPECT_GT (peakInRange (clip.inputWaveform, { 10.0, 11.0 }), 0.2f);

    // A spot edit while new analysis waits (as during a gesture): only the view model is new.
    manager->suspendQueueing();
    // Intents find their analysable by id; an id other than "voice" gives null.
    bq2::editor::ModelSpotIntents intents ([this] (const juce::String& id) { return id == "voice" ? host->analysable : nullptr; });
    ASSERT_TRUE (intents.addSpot ("voice", bq_ui::SpotKind::Pause, 20.0).has_value());
    EXPECT_EQ (host->undo->getUndoDescription(), "Add Pause");
    ASSERT_TRUE (feed->isDirty());
    const auto edited = feed->updateModel();
    EXPECT_EQ (feed->getRebuiltCount(), 1);
    const auto& after = edited.clips[0];
    // These checks compare identity, not content. The first model is still held here, so its view
    // model's address cannot have been reused for the new one.
    EXPECT_NE (after.viewModel, clip.viewModel);
    EXPECT_EQ (after.inputWaveform, clip.inputWaveform);
    EXPECT_EQ (after.outputWaveform, clip.outputWaveform);
    ASSERT_EQ (after.spectrumBlocks.size(), 3u);
    EXPECT_EQ (after.spectrumBlocks[1].source, clip.spectrumBlocks[1].source);
    EXPECT_EQ (after.inputLevels, clip.inputLevels);
    EXPECT_EQ (after.viewModel->findLane (static_cast<int> (bq_ui::LaneId::pauses))->spots.size(),
               clip.viewModel->findLane (static_cast<int> (bq_ui::LaneId::pauses))->spots.size() + 1);
    manager->resumeQueueing();
}

TEST_F (AnalysedRecordingTest, processingFollowsSpotAndCurveEditsWhereTheyAreOnly)
{
    // The stand-in worker labels most of each chunk as breath, which processing turns down.
    const auto before = processedAudio();
    const auto breaths = spot::Editor (host->analysable).getSpots (spot::Kind::Breath);
    const auto middle = std::find_if (breaths.begin(), breaths.end(), [] (const spot::Info& b) { return b.range.contains (45.0); });
    ASSERT_NE (middle, breaths.end());
    // This breath is not edited. Finding it confirms that the curve stroke at 15 s falls inside a
    // breath.
    const auto first = std::find_if (breaths.begin(), breaths.end(), [] (const spot::Info& b) { return b.range.contains (15.0); });
    ASSERT_NE (first, breaths.end());

    // The middle chunk's breath left alone, and the ride lowered at 15 s in the first chunk.
    bq2::editor::ModelSpotIntents intents ([this] (const juce::String& id) { return id == "voice" ? host->analysable : nullptr; });
    // The spot is named by its kind and start time, so the start must come from the list read
    // above.
    intents.setLeftAlone ("voice", { { bq_ui::SpotKind::Breath, middle->range.getStart() } }, true);
    EXPECT_EQ (host->undo->getUndoDescription(), "Leave Breath Alone");
    ASSERT_TRUE (bq2::editor::applyCurveStroke (*host->analysable, 0, { 15.0, 16.0 }, [] (double) { return -12.0f; }));
    EXPECT_EQ (host->undo->getUndoDescription(), "Ride User Edits Update");

    // Three chunks from the setup plus the two touched by the edits make five.
    ASSERT_TRUE (waitUntilAnalysed (5));
    const auto after = processedAudio();
    ASSERT_EQ (after.getNumSamples(), before.getNumSamples());

    // A factor of 10 in level is 20 dB. The window is 0.2 s around the time used to pick the
    // breath.
    EXPECT_GT (rms (after, 44.9, 45.1), rms (before, 44.9, 45.1) * 10.0f) << "the breath is no longer turned down";
    // The window stays 0.2 s inside both ends of the stroke, so a transition at its edges does not
    // count.
    EXPECT_LT (rms (after, 15.2, 15.8), rms (before, 15.2, 15.8) * 0.5f) << "the ride is lowered";
    EXPECT_TRUE (sameSamples (before, after, 62.0, 69.0)) << "the last chunk was not processed again";
    // The first chunk was processed again as a whole and its levelling sees the edit, so away
    // from the stroke its level may move a little, far less than under the stroke.
    const auto elsewhere = rms (after, 20.0, 28.0) / rms (before, 20.0, 28.0);
    // The two limits are about 2 dB down and 2 dB up.
    EXPECT_GT (elsewhere, 0.79f);
    EXPECT_LT (elsewhere, 1.26f);
}
