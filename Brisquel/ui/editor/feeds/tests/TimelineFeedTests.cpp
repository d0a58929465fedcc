/*
 * Drives TimelineFeed with hand-made analysables under a host whose regions and sample rate are
 * plain fields, so no analysis has to run. A typical test sets up the host, takes a model, changes
 * one thing and takes another model. It then compares shared pointers and the rebuilt count to see
 * what was built anew and what was handed out again. Detected sections, peaks and frame energies
 * are written straight into the analysables where a test needs analysis results.
 */
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/model/AnalysableChunk.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processor/controllers/LyrControllerBase.h>
#include <Brisquel/ui/editor/feeds/TimelineFeed.h>

#include <support/TempHome.h>
#include <support/TestEnvironment.h>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using bq2::editor::TimelineFeed;

namespace
{
/** A host that plays the regions it is given. */
class Host : public LyrControllerBase
{
public:
    juce::Array<std::shared_ptr<Analysable>> getActiveAnalysables() override { return active; }
    juce::Array<ActivePlaybackRegion> getActivePlaybackRegions() override { return regions; }
    double getSampleRate() override { return rate; }

    // Writing these fields notifies nobody. A test that changes them after an update calls
    // analysablePlaybackRegionChanged on the feed itself, unless the silence is what it tests.
    juce::Array<std::shared_ptr<Analysable>> active;
    juce::Array<ActivePlaybackRegion> regions;
    double rate = 48000.0;
};

ActivePlaybackRegion region (std::shared_ptr<Analysable> a, double start, double end, double offset)
{
    return { std::move (a), static_cast<juce::int64> (start * 48000.0), static_cast<juce::int64> (end * 48000.0),
             static_cast<juce::int64> (offset * 48000.0), 1.0 };
}
} // namespace

class TimelineFeedTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        host = std::make_unique<Host>();
        feed = std::make_unique<TimelineFeed> (host.get());
    }
    // The feed hangs under the host and the analysables were created with it as their owner node,
    // so the host goes after them.
    void TearDown() override
    {
        feed = nullptr;
        a = b = nullptr;
        host = nullptr;
        TempHomeTest::TearDown();
    }

    // The format is set by hand, so the length does not come from the file. It has to be set
    // before the chunks are created, since they divide that length. For 20 s it is 960000 samples.
    std::shared_ptr<Analysable> make (const juce::String& id, double seconds)
    {
        auto analysable = Analysable::create (id, host.get(), home().getChildFile ("none.wav"), nullptr, {});
        analysable->setFormat (static_cast<juce::int64> (48000.0 * seconds), 48000.0, 1);
        analysable->createChunks();
        analysable->initialiseSectionRegions();
        return analysable;
    }

    std::unique_ptr<Host> host;
    std::unique_ptr<TimelineFeed> feed;
    std::shared_ptr<Analysable> a, b;
};

TEST_F (TimelineFeedTest, clipsFollowTheRegionsInTimeOrder)
{
    a = make ("a", 60.0);
    b = make ("b", 60.0);
    // The first entry is the current analysable, so b is current although a has the first region
    // in the list.
    host->active = { b, a };
    // Deliberately out of time order, with two regions for b and one of zero length at 50 s.
    host->regions = { region (a, 10.0, 20.0, 5.0), region (b, 30.0, 40.0, 0.0), region (b, 2.0, 5.0, 1.0), region (a, 50.0, 50.0, 0.0) };

    EXPECT_TRUE (feed->isDirty());
    auto model = feed->updateModel();
    EXPECT_FALSE (feed->isDirty());
    ASSERT_EQ (model.clips.size(), 3u) << "the empty region gives no clip";
    EXPECT_DOUBLE_EQ (model.clips[0].start, 2.0);
    EXPECT_DOUBLE_EQ (model.clips[1].start, 10.0);
    EXPECT_DOUBLE_EQ (model.clips[1].sourceOffset, 5.0);
    EXPECT_EQ (model.clips[1].sourceId, "a");
    // The earliest clip of b runs from 2 to 5 s and sorts to index 0; its other clip, from 30 s,
    // is at index 2.
    EXPECT_EQ (model.currentIndex, 0) << "the earliest clip of the first active analysable";
    EXPECT_EQ (model.clips[0].viewModel, model.clips[2].viewModel) << "one entry per analysable";
    // Three clips but two analysables: entries are counted per analysable.
    EXPECT_EQ (feed->getRebuiltCount(), 2);
    EXPECT_EQ (model.waveformBottomDb, -60.0f);
    EXPECT_FALSE (model.tempoValid);

    // Nothing heard: everything is taken over as it was.
    const auto again = feed->updateModel();
    EXPECT_EQ (feed->getRebuiltCount(), 0);
    EXPECT_EQ (feed->getReusedCount(), 2);
    EXPECT_EQ (again.clips[1].viewModel, model.clips[1].viewModel);

    // No usable region: one clip over the current analysable; no host rate: clips at 0.
    host->regions = { region (a, 3.0, 3.0, 0.0) };
    host->active = { a };
    feed->analysablePlaybackRegionChanged();
    model = feed->updateModel();
    ASSERT_EQ (model.clips.size(), 1u);
    EXPECT_EQ (model.clips[0].end, 60.0);
    host->regions = { region (a, 3.0, 4.0, 0.0) };
    // Without a rate, samples cannot be converted to seconds. The region from 3 to 4 s still gives
    // a clip, with both ends at 0.
    host->rate = 0.0;
    feed->analysablePlaybackRegionChanged();
    model = feed->updateModel();
    ASSERT_EQ (model.clips.size(), 1u);
    EXPECT_EQ (model.clips[0].start, 0.0);
    EXPECT_EQ (model.clips[0].end, 0.0);
}

TEST_F (TimelineFeedTest, onlyTheAnalysableThatChangedIsRebuilt)
{
    a = make ("a", 20.0);
    b = make ("b", 20.0);
    host->active = { a, b };
    host->regions = { region (a, 0.0, 20.0, 0.0), region (b, 20.0, 40.0, 0.0) };
    const auto first = feed->updateModel();

    int calls = 0;
    // Set after the first update, because onChange reports the step from clean to dirty and a new
    // feed starts dirty.
    feed->onChange = [&calls] { ++calls; };
    a->setParameterValue (bq_params::gateMinimumLength, 300.0, ParameterChangeSource::user);
    a->setParameterValue (bq_params::plosiveAmount, 0.2, ParameterChangeSource::user);
    EXPECT_EQ (calls, 1) << "one call per batch";

    const auto second = feed->updateModel();
    EXPECT_EQ (feed->getRebuiltCount(), 1);
    // The first model is still held, so a differing pointer means a new object and an equal one
    // means the same object.
    EXPECT_NE (second.clips[0].viewModel, first.clips[0].viewModel);
    EXPECT_EQ (second.clips[1].viewModel, first.clips[1].viewModel);

    // A regions-only change keeps the chunk data of the entry.
    b->setSectionRegion (SectionRegionList::makeNode (SectionRegion (&bq_sections::breath), { 5.0, 5.3 }), SectionRegionLane::Main);
    const auto third = feed->updateModel();
    EXPECT_EQ (feed->getRebuiltCount(), 1);
    EXPECT_NE (third.clips[1].viewModel, second.clips[1].viewModel);
    // The added breath from 5.0 to 5.3 is the single spot in this lane.
    EXPECT_EQ (third.clips[1].viewModel->findLane (static_cast<int> (bq_ui::LaneId::spots))->spots.size(), 1u);
    // The earlier parameter change was used up by the second update, so a is not built again here.
    EXPECT_EQ (third.clips[0].viewModel, second.clips[0].viewModel);
}

TEST_F (TimelineFeedTest, aNewAnalysableAtAFreedAddressIsNotTakenForTheOldOne)
{
    a = make ("a", 20.0);
    host->active = { a };
    host->regions = { region (a, 0.0, 20.0, 0.0) };
    const auto first = feed->updateModel();
    // Kept for comparison and not dereferenced, since the object is about to be freed.
    const auto* oldAddress = a.get();

    // Replace a without any notification (nothing tells the feed); allocations of the same
    // size tend to land where the old one was.
    host->active.clear();
    host->regions.clear();
    a = nullptr;
    // Failed attempts stay alive, so that they keep occupying their addresses and the next
    // allocation has to go elsewhere. The loop ends at the old address or after 20 tries.
    std::vector<std::shared_ptr<Analysable>> attempts;
    for (int i = 0; i < 20 && (attempts.empty() || attempts.back().get() != oldAddress); ++i)
        attempts.push_back (make ("new" + juce::String (i), 20.0));
    b = attempts.back();
    // The expectations hold in both cases; the trace tells in a failure message which one
    // occurred.
    SCOPED_TRACE (b.get() == oldAddress ? "the address was reused" : "the address was not reused");

    host->active = { b };
    host->regions = { region (b, 0.0, 20.0, 0.0) };
    const auto second = feed->updateModel();
    ASSERT_EQ (second.clips.size(), 1u);
    // No notification reached the feed, which is still clean from the first update. The rebuild
    // therefore has to come from recognising that b has no entry yet.
    EXPECT_EQ (feed->getRebuiltCount(), 1);
    EXPECT_NE (second.clips[0].viewModel, first.clips[0].viewModel);
}

TEST_F (TimelineFeedTest, chunkNotificationsFromOtherThreadsArrive)
{
    a = make ("a", 20.0);
    host->active = { a };
    host->regions = { region (a, 0.0, 20.0, 0.0) };
    feed->updateModel();
    ASSERT_FALSE (feed->isDirty());

    const auto chunk = a->getChunks().getFirst();
    std::thread worker ([&] { a->notifyChunkGuiContentChanged (chunk); a->notifyChunkAudioContentChanged (chunk); });
    // After the join both notifications have been sent, so a clean feed on the next line shows
    // that delivery was put off, not that the worker was slow.
    worker.join();
    EXPECT_FALSE (feed->isDirty()) << "delivered on the message thread, not on the worker's";
    EXPECT_TRUE (qv_test::waitFor ([&] { return feed->isDirty(); }));
    feed->updateModel();
    EXPECT_EQ (feed->getRebuiltCount(), 1);
}

TEST_F (TimelineFeedTest, progressIsPlacedOnTheShownAnalysables)
{
    a = make ("a", 20.0);
    b = make ("b", 20.0);
    host->active = { a };
    host->regions = { region (a, 0.0, 20.0, 0.0) };
    const auto model = feed->updateModel();

    AnalysisManager::Status status;
    // The fields are the analysable, the start and end of the span, and the fraction done. The
    // fractions 1.5 and -0.5 lie outside 0 to 1 on purpose.
    status.runningChunks.push_back ({ a, 0.0, 20.0, 1.5 });
    status.runningChunks.push_back ({ b, 0.0, 20.0, 0.5 }); // not shown
    status.runningChunks.push_back ({ a, 0.0, 20.0, -0.5 });
    const auto progress = feed->updateProgress (status);
    ASSERT_EQ (progress.size(), 2u);
    // Progress refers to the view model by raw address, which stays valid here because the model
    // above still holds it. The entry for b is dropped, and the two for a keep their order with
    // fractions limited to 1 and 0.
    EXPECT_EQ (progress[0].viewModel, model.clips[0].viewModel.get());
    EXPECT_EQ (progress[0].fraction, 1.0);
    EXPECT_EQ (progress[1].fraction, 0.0);
}

TEST_F (TimelineFeedTest, levelTablesLeaveOutUnvoicedBlocksOfAnalysedChunks)
{
    // Quiet voice with a loud stretch [5, 10) that the analysis found to be a pause.
    const auto peaksWithLoudPause = []
    {
        // The loop below counts 1500 peak bytes per second, so bytes 7500 to 14999 are loud. That
        // fits the length given here while samplesPerPeakByte is 32.
        std::vector<std::uint8_t> bytes (static_cast<size_t> (20.0 * 48000.0 / samplesPerPeakByte), 150);
        for (auto i = static_cast<size_t> (5.0 * 1500); i < static_cast<size_t> (10.0 * 1500); ++i)
            bytes[i] = 250;
        return std::make_shared<const std::vector<std::uint8_t>> (std::move (bytes));
    };
    a = make ("analysed", 20.0);
    b = make ("waiting", 20.0);
    // The regions cover 0 to 20 s without a gap, and the gate region matches the loud stretch
    // exactly.
    SectionRegionList detected;
    detected.appendUnchecked (SectionRegionList::makeNode (SectionRegion (&bq_sections::dynamics), { 0.0, 5.0 }));
    detected.appendUnchecked (SectionRegionList::makeNode (SectionRegion (&bq_sections::gate), { 5.0, 10.0 }));
    detected.appendUnchecked (SectionRegionList::makeNode (SectionRegion (&bq_sections::dynamics), { 10.0, 20.0 }));
    for (auto* analysable : { a.get(), b.get() })
    {
        ASSERT_TRUE (analysable->updateDetectedSections (analysable->getEditedRegions (SectionRegionLane::Main), detected, { 0.0, 20.0 }, 1));
        // The handle lives until the end of the loop body, so the cache is unlocked again before
        // the feed reads it.
        auto cache = analysable->getChunks().getFirst()->lockAnalysisCache();
        cache->dryPeaks = peaksWithLoudPause();
        // Both analysables get the same dry peaks and sections; processed peaks are the one
        // difference, and they make the chunk of a count as analysed.
        if (analysable == a.get())
            cache->processedPeaks = cache->dryPeaks;
    }
    host->active = { a, b };
    host->regions = { region (a, 0.0, 20.0, 0.0), region (b, 20.0, 40.0, 0.0) };
    const auto model = feed->updateModel();
    ASSERT_NE (model.clips[0].inputLevels, nullptr);
    ASSERT_NE (model.clips[1].inputLevels, nullptr);

    // Percentile 1.0 is the loudest level in the table. If the pause were counted for a, it would
    // come out at the level of byte 250 instead of byte 150.
    const auto quiet = 20.0f * std::log10 (peakByteToGain (150));
    const auto loud = 20.0f * std::log10 (peakByteToGain (250));
    EXPECT_NEAR (model.clips[0].inputLevels->percentile (1.0f), quiet, 0.1f) << "the pause is left out";
    EXPECT_NEAR (model.clips[1].inputLevels->percentile (1.0f), std::min (loud, -0.05f), 0.1f)
        << "not analysed: every block counts, gated by loudness";

    // Unchanged data keeps the published tables.
    a->setParameterValue (bq_params::plosiveAmount, 0.3, ParameterChangeSource::user);
    // The amount changes the entry but not the peaks, so the very same table object must come
    // back.
    EXPECT_EQ (feed->updateModel().clips[0].inputLevels, model.clips[0].inputLevels);
}

TEST_F (TimelineFeedTest, noiseReductionFollowsTheAmount)
{
    a = make ("a", 20.0);
    {
        // The inner block releases the cache before the feed reads it.
        auto cache = a->getChunks().getFirst()->lockAnalysisCache();
        cache->dryDisplayVersion = nextDisplayDataVersion();
        // Input power 1 with cleaned power 0 makes a frame pure noise, so the reduction reaches
        // the full amount: -10 gives a curve value of 10.
        cache->dryFrameEnergies = std::make_shared<std::vector<double>> (1000, 1.0);
        cache->cleanedFrameEnergies = std::make_shared<std::vector<double>> (1000, 0.0);
    }
    a->setParameterValue (bq_params::noiseReverbGain, -10.0, ParameterChangeSource::user);
    a->setParameterValue (bq_ui::getFixKindSwitch (bq_ui::FixKind::noiseRoom), true, ParameterChangeSource::user);
    host->active = { a };
    host->regions = { region (a, 0.0, 20.0, 0.0) };

    auto model = feed->updateModel();
    ASSERT_EQ (model.clips[0].noiseReduction.size(), 1u);
    EXPECT_EQ (model.clips[0].noiseRoomAmount, -10.0f);
    ASSERT_FALSE (model.clips[0].noiseReduction[0].values.empty());
    EXPECT_NEAR (model.clips[0].noiseReduction[0].values[0], 10.0f, 1.0e-4f);

    a->setParameterValue (bq_params::noiseReverbGain, -20.0, ParameterChangeSource::user);
    model = feed->updateModel();
    // The frame data is the same as before, so a curve kept for that data must not be reused once
    // the amount differs.
    EXPECT_NEAR (model.clips[0].noiseReduction[0].values[0], 20.0f, 1.0e-4f);
}

TEST_F (TimelineFeedTest, unvoicedRangesAreTheDetectedGateAndBreathRegionsInListOrder)
{
    a = make ("u", 10.0);
    SectionRegionList detected;
    // The list covers 0 to 10 s without gaps. The sibilance region is there to show that a
    // detected region of another kind is not reported.
    for (const auto& [section, start, end] : { std::tuple (&bq_sections::dynamics, 0.0, 1.0), std::tuple (&bq_sections::gate, 1.0, 2.0),
                                               std::tuple (&bq_sections::dynamics, 2.0, 3.0), std::tuple (&bq_sections::sibilance, 3.0, 3.1),
                                               std::tuple (&bq_sections::dynamics, 3.1, 5.0), std::tuple (&bq_sections::breath, 5.0, 5.3),
                                               std::tuple (&bq_sections::dynamics, 5.3, 10.0) })
        detected.appendUnchecked (SectionRegionList::makeNode (SectionRegion (section), { start, end }));
    ASSERT_TRUE (a->updateDetectedSections (a->getEditedRegions (SectionRegionLane::Main), detected, { 0.0, 10.0 }, 1));

    // A breath the user added is not in the detected lane.
    a->setSectionRegion (SectionRegionList::makeNode (SectionRegion (&bq_sections::breath), { 7.0, 7.3 }), SectionRegionLane::Main);

    const auto unvoiced = bq2::editor::getUnvoiced (*a, { 0.0, 10.0 });
    // The gate and the detected breath remain; the user's breath at 7.0 is absent because detected
    // regions exist for this analysable.
    ASSERT_EQ (unvoiced.size(), 2u);
    EXPECT_EQ (unvoiced[0], juce::Range<double> (1.0, 2.0));
    EXPECT_EQ (unvoiced[1], juce::Range<double> (5.0, 5.3));
    // The gate ends at 2.0 and the breath starts at 5.0, so both meet the range at its edges
    // without sharing any length.
    EXPECT_EQ (bq2::editor::getUnvoiced (*a, { 2.0, 5.0 }).size(), 0u) << "touching is no overlap";
}
