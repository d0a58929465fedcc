#include "AnalysisTestSupport.h"

#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processing/plosive/PlosiveRegions.h>

#include <proto/brisquel_state.pb.h>

#include <support/TempHome.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <thread>

using namespace analysis_test;

class AnalysableChunkTest : public qv_test::TempHomeTest
{
protected:
    std::shared_ptr<Analysable> make (TestController& controller, double rate, juce::int64 length)
    {
        auto analysable = Analysable::create ("c", &controller, home().getChildFile ("none.wav"), nullptr, {});
        analysable->setFormat (length, rate, 1);
        analysable->createChunks();
        return analysable;
    }
};

TEST_F (AnalysableChunkTest, rangesAndOverlapsReachOneSecondIntoTheNeighbours)
{
    struct Case
    {
        const char* name;
        double rate;
        juce::int64 length;
        int chunk;
        juce::Range<juce::int64> withOverlap, head, tail;
    };
    const Case cases[] = {
        { "only chunk", 48000.0, 480000, 0, { 0, 480000 }, {}, {} },
        { "middle chunk", 44100.0, 44100 * 90, 1, { 1278900, 2690100 }, { 1278900, 1367100 }, { 2601900, 2690100 } },
        { "short last chunk", 48000.0, 1440000 + 24000, 1, { 1392000, 1464000 }, { 1392000, 1464000 }, {} },
        { "half a hertz rounds to even", 44100.5, 44100 * 40, 1, { 1323000 - 44100, 44100 * 40 }, { 1278900, 1323000 + 44100 }, {} },
    };

    TestController controller;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto analysable = make (controller, c.rate, c.length);
        auto chunk = analysable->getChunks()[c.chunk];
        ASSERT_NE (chunk, nullptr);
        EXPECT_EQ (chunk->getSampleRange (true), c.withOverlap);
        const auto cache = chunk->getAnalysisCache();
        EXPECT_EQ (cache.headOverlap.getRange(), c.head);
        EXPECT_EQ (cache.tailOverlap.getRange(), c.tail);
        EXPECT_EQ (chunk->getChunkIndex(), c.chunk);
    }
}

TEST_F (AnalysableChunkTest, everyChunkNamesItsOwnOverlapFilesInTheAnalysisFolder)
{
    const auto isOverlapName = [] (const juce::String& name)
    {
        const auto letters = name.fromFirstOccurrenceOf ("overlap_", false, false).upToLastOccurrenceOf (".wav", false, false);
        return name.startsWith ("overlap_") && name.endsWith (".wav") && letters.length() == 16
            && letters.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    };

    struct Case
    {
        const char* name;
        bool removeAnalysisFolder;
    };
    const Case cases[] = { { "analysis folder present", false }, { "analysis folder missing", true } };

    TestController controller;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto analysable = make (controller, 48000.0, 48000 * 200);
        const auto folder = analysable->getAnalysisFolder();
        if (c.removeAnalysisFolder)
            ASSERT_TRUE (folder.deleteRecursively());
        analysable->createChunks();

        const auto chunks = analysable->getChunks();
        ASSERT_EQ (chunks.size(), 7);
        std::set<juce::String> names;
        for (auto& chunk : chunks)
        {
            const auto cache = chunk->getAnalysisCache();
            EXPECT_EQ (cache.getAnalysisFolder(), folder);
            for (const auto* overlap : { &cache.headOverlap, &cache.tailOverlap })
            {
                if (c.removeAnalysisFolder)
                {
                    EXPECT_EQ (overlap->file, juce::File());
                    continue;
                }
                // The same path, character for character, as the folder's own child of that name.
                EXPECT_EQ (overlap->file.getFullPathName(), folder.getChildFile (overlap->file.getFileName()).getFullPathName());
                EXPECT_TRUE (isOverlapName (overlap->file.getFileName())) << overlap->file.getFileName();
                EXPECT_FALSE (overlap->file.exists());
                names.insert (overlap->file.getFileName());
            }
        }
        EXPECT_EQ (names.size(), c.removeAnalysisFolder ? 0u : 14u);
    }
}

TEST_F (AnalysableChunkTest, displayRefreshesOnThePoolReachTheTreeOnTheMessageThread)
{
    struct Controller : TestController
    {
        void chunkGuiContentChanged (std::shared_ptr<AnalysableChunk> chunk) override
        {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            refreshed.insert (chunk.get());
        }
        std::set<AnalysableChunk*> refreshed;
    };

    Controller controller;
    // Twice: the second analysable's chunks come after the pool of the first one was let go.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        controller.refreshed.clear();
        auto analysable = make (controller, 48000.0, 48000 * 100);
        const auto chunks = analysable->getChunks();
        for (auto& chunk : chunks)
            chunk->updateGuiDataFromCache (true);

        EXPECT_TRUE (waitFor ([&] { return controller.refreshed.size() == static_cast<size_t> (chunks.size()); }));
    }
}

namespace
{
/** Threads of this process with the name JUCE gives its thread pools' threads. */
int countPoolThreads()
{
    int count = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == "Pool")
            ++count;
    return count;
}
} // namespace

// A chunk can outlive the end of JUCE (the program's end, a plug-in's unloading) in a message
// that was never delivered; the display pool's threads must not run on past that end.
TEST_F (AnalysableChunkTest, theDisplayPoolsThreadsEndWithJuceWhileAChunkIsLeft)
{
    const auto previousStyle = GTEST_FLAG_GET (death_test_style);
    GTEST_FLAG_SET (death_test_style, "threadsafe"); // a fresh child that can end JUCE early
    EXPECT_EXIT (
        {
            bool refreshed = false;
            bool ended = false;
            int poolThreads = 0;
            {
                struct Controller : TestController
                {
                    void chunkGuiContentChanged (std::shared_ptr<AnalysableChunk>) override { ++refreshed; }
                    int refreshed = 0;
                } controller;
                auto analysable = make (controller, 48000.0, 48000 * 100);
                for (auto& chunk : analysable->getChunks())
                    chunk->updateGuiDataFromCache (true);
                // A hundred chunks' display data: slow under a sanitizer on a loaded machine.
                refreshed = waitFor ([&] { return controller.refreshed == analysable->getChunks().size(); }, 60000);
                poolThreads = countPoolThreads();

                juce::shutdownJuce_GUI();
                ended = countPoolThreads() == 0;
                // The analysis and its controller end as usual after JUCE, as in a program
                // whose objects outlive JUCE's end. With them goes the worker the analysis
                // manager started, which would otherwise live on alone until its idle
                // time-out and meanwhile take shutdown signal files meant for the workers of
                // other test programs (the program-data folder is one per build).
            }
            // Which check failed, by the exit code: 1 no display data, 2 no pool, 3 threads left.
            std::exit (! refreshed ? 1 : poolThreads == 0 ? 2 : ! ended ? 3 : 0);
        },
        ::testing::ExitedWithCode (0), "");
    GTEST_FLAG_SET (death_test_style, previousStyle);
}

TEST_F (AnalysableChunkTest, aChunkWhoseAnalysableIsGoneGivesNeutralResults)
{
    TestController controller;
    auto analysable = make (controller, 48000.0, 480000);
    auto chunk = analysable->getChunks()[0];
    analysable = nullptr;

    EXPECT_EQ (chunk->getPlayheadDistance(), std::numeric_limits<juce::int64>::max());
    EXPECT_EQ (chunk->createAnalysisData(), nullptr);
    EXPECT_EQ (chunk->getTimeRange (true), juce::Range<double>());
    EXPECT_EQ (chunk->getChunkIndex(), -1);
    EXPECT_FALSE (chunk->isQueuedForAnalysis());
    EXPECT_EQ (chunk->loadAudio (ChunkAudioKind::dry)->getNumSamples(), 0);
}

TEST_F (AnalysableChunkTest, aRestoredChunkMarkedForAnalysisIsQueuedOnlyWithAManager)
{
    brisquel::AnalysableChunkState state;
    state.set_queued_for_analysis (true);

    TestController controller;
    auto queued = make (controller, 48000.0, 480000);
    auto chunk = queued->getChunks()[0];
    controller.getAnalysisManager()->removeFromQueueOrCancelAnalysis (chunk);
    chunk->fromProto (state);
    EXPECT_TRUE (chunk->isQueuedForAnalysis());

    auto orphan = Analysable::create ("o", nullptr, home().getChildFile ("none.wav"), nullptr, {});
    orphan->setFormat (480000, 48000.0, 1);
    orphan->createChunks();
    auto lonely = orphan->getChunks()[0];
    lonely->fromProto (state); // logs, queues nothing
    EXPECT_FALSE (lonely->isQueuedForAnalysis());
}

TEST_F (AnalysableChunkTest, chunkDataIsReadSafelyWhileAnotherThreadReplacesIt)
{
    TestController controller;
    auto analysable = make (controller, 48000.0, 48000 * 200);

    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 };
    std::thread reader ([&]
    {
        while (! stop)
        {
            for (auto& chunk : analysable->getChunks())
            {
                const auto cache = chunk->getAnalysisCache();
                reads += cache.rideCurveDb.size() >= 0 ? 1 : 0;
            }
        }
    });

    // Keep replacing until the reader has overlapped with the writer for a while: on a busy
    // machine the reader thread may not even have started after a fixed number of rounds.
    for (int round = 0; round < 50 || (reads.load() < 100 && round < 100000); ++round)
    {
        analysable->createChunks();
        for (auto& chunk : analysable->getChunks())
            chunk->lockAnalysisCache()->rideCurveDb.insertMultiple (0, 1.0f, 100);
    }
    stop = true;
    reader.join();
    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (analysable->getChunks().size(), 7);
}

TEST_F (AnalysableChunkTest, detectedPopsOfAnAcceptedResultReachBothPlosiveLanesOnce)
{
    TestController controller;
    auto analysable = make (controller, 48000.0, 48000 * 90);
    analysable->initialiseSectionRegions();
    const auto chunks = analysable->getChunks();
    ASSERT_EQ (chunks.size(), 3);

    // The user marked a pop of their own before the analysis reached it.
    SectionRegion userPop (&bq_sections::lowend);
    userPop.setDataProperty ("PlosiveUserAdded", true);
    userPop.setDataProperty ("PlosiveStrength", 0.5);
    analysable->setSectionRegion (SectionRegionList::makeNode (userPop, { 40.0, 40.2 }), SectionRegionLane::Plosive);

    // The detection of the middle chunk, read from 2 s before its range with overlap: frame
    // k is file frame 5400 + k, 5 ms each.
    const auto detectionWith = [] (std::vector<plosive::Event> events)
    {
        auto block = std::make_shared<plosive::BlockDetection>();
        block->startFrame = 5400;
        block->detection.sampleRate = 48000.0;
        block->detection.hopSize = 240;
        block->detection.events = std::move (events);
        return block;
    };
    const auto resultFor = [&] (std::shared_ptr<plosive::BlockDetection> detection)
    {
        auto data = std::make_shared<AnalysableChunk::AnalysisData> (analysable->getAnalysisFolder());
        data->regions = analysable->getEditedRegions (SectionRegionLane::Main);
        data->regionsBefore = data->regions;
        data->plosiveDetection = std::move (detection);
        return data;
    };
    const auto plosiveAt = [] (const SectionRegionList& lane, double time) -> const SectionRegionList::Node*
    {
        const auto* node = lane.find (time);
        return node != nullptr && node->value.isPlosive() ? node : nullptr;
    };

    // A result without a detection leaves the lanes and the covered ranges alone.
    chunks[0]->applyAlgorithmicResult (*resultFor (nullptr));
    EXPECT_TRUE (analysable->getDetectedRegions (SectionRegionLane::Plosive).isEmpty());
    EXPECT_TRUE (analysable->getPlosiveCoveredRanges().isEmpty());

    const auto detection = detectionWith ({
        { 1600, 1620, -9.0f }, // 35.0 - 35.1 s
        { 2620, 2660, -6.0f }, // 40.1 - 40.3 s, over the user's pop
        { 500, 520, -12.0f },  // 29.5 s, in the head overlap: the previous chunk's
        { 6700, 6720, -12.0f } // 60.5 s, in the tail overlap: the next chunk's
    });
    chunks[1]->applyAlgorithmicResult (*resultFor (detection));

    const auto& edited = analysable->getEditedRegions (SectionRegionLane::Plosive);
    const auto& detected = analysable->getDetectedRegions (SectionRegionLane::Plosive);
    for (const auto* lane : { &edited, &detected })
    {
        const auto* pop = plosiveAt (*lane, 35.05);
        ASSERT_NE (pop, nullptr);
        EXPECT_NEAR (pop->getStart(), 35.0, 1e-9);
        EXPECT_NEAR (pop->getEnd(), 35.1, 1e-9);
        EXPECT_FLOAT_EQ (pop->value.analysisGainDb, -9.0f);
        EXPECT_FLOAT_EQ (static_cast<float> (pop->value.getDataProperty ("PlosivePeakDb", 0.0f)), -9.0f);
        EXPECT_EQ (plosiveAt (*lane, 29.51), nullptr);
        EXPECT_EQ (plosiveAt (*lane, 60.51), nullptr);
    }

    // The user's pop stays as it was; the detected lane, which holds no user edits, has the
    // analysis's own pop there.
    const auto* kept = plosiveAt (edited, 40.1);
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (kept->value, userPop);
    EXPECT_EQ (kept->range, juce::Range<double> (40.0, 40.2));
    EXPECT_EQ (plosiveAt (edited, 40.25), nullptr);
    const auto* found = plosiveAt (detected, 40.2);
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (found->value.getDataProperty ("PlosiveUserAdded", false), juce::var (false));

    EXPECT_EQ (analysable->getPlosiveCoveredRanges(), juce::Array<juce::Range<double>> ({ chunks[1]->getTimeRange (false) }));

    // The same range again, even with other pops, adds nothing.
    const auto editedBefore = edited;
    const auto detectedBefore = detected;
    chunks[1]->applyAlgorithmicResult (*resultFor (detectionWith ({ { 3400, 3420, -9.0f } }))); // 44.0 s
    EXPECT_TRUE (edited.equalsInRange (editedBefore, { 0.0, 90.0 }));
    EXPECT_TRUE (detected.equalsInRange (detectedBefore, { 0.0, 90.0 }));
    EXPECT_EQ (plosiveAt (edited, 44.05), nullptr);
    EXPECT_EQ (analysable->getPlosiveCoveredRanges().size(), 1);
}
