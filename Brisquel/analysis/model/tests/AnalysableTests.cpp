/*
 * Checks how an Analysable cuts a file into chunks, which files it accepts, how timeline positions
 * map to file positions and how its playheads follow the host. The chunk tests either set length
 * and rate by hand or let create() read a file made by writeAudio. Both end in chunkLengths, which
 * also checks that the chunks join without gaps. The playhead test drives the controller's play
 * head and regions and calls the timer callback itself.
 */
#include "AnalysisTestSupport.h"

#include <Brisquel/analysis/model/ActivePlaybackRegionMapping.h>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>

#include <support/TempHome.h>

#include <gtest/gtest.h>

using namespace analysis_test;

namespace
{
// Collects the lengths without overlap and, on the way, expects the first chunk at sample 0 and
// each later one exactly where the one before it ended. The check does not stop the walk, so the
// lengths are returned even after a gap. No chunks give an empty vector.
std::vector<juce::int64> chunkLengths (const Analysable& analysable)
{
    std::vector<juce::int64> lengths;
    juce::int64 expectedStart = 0;
    for (auto& chunk : analysable.getChunks())
    {
        const auto range = chunk->getSampleRange (false);
        EXPECT_EQ (range.getStart(), expectedStart) << "chunks must be contiguous";
        expectedStart = range.getEnd();
        lengths.push_back (range.getLength());
    }
    return lengths;
}
} // namespace

class AnalysableTest : public qv_test::TempHomeTest
{
protected:
    // Only builds the path. The audio folder comes into being when writeAudio or a test creates
    // it.
    juce::File audioFile (const juce::String& name) { return home().getChildFile ("audio").getChildFile (name); }
};

TEST_F (AnalysableTest, cutsChunksOfThirtySecondsWithAShorterLastOne)
{
    struct Case
    {
        const char* name;
        double rate;
        double seconds;
        std::vector<juce::int64> expected;
    };
    // A full chunk is 30 times the rate with its fraction dropped: 44100.9 counts as 44100, so
    // 1323000 samples and not 1323027. The last chunk takes what is left: 31 s hold 1367127
    // samples, which leaves 44127. An exact multiple such as 60 s must not add an empty third
    // chunk.
    const Case cases[] = {
        { "10 s", 48000.0, 10.0, { 480000 } },
        { "exactly 60 s", 48000.0, 60.0, { 1440000, 1440000 } },
        { "61 s", 48000.0, 61.0, { 1440000, 1440000, 48000 } },
        { "fractional rate truncated", 44100.9, 31.0, { 1323000, static_cast<juce::int64> (44100.9 * 31.0) - 1323000 } },
    };

    TestController controller;
    // The file is never written, so length and rate come from setFormat alone. One analysable
    // serves all cases, so each createChunks must also replace the chunks of the case before.
    auto analysable = Analysable::create ("a", &controller, audioFile ("short.wav"), nullptr, {});
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        analysable->setFormat (static_cast<juce::int64> (c.rate * c.seconds), c.rate, 1);
        analysable->createChunks();
        EXPECT_EQ (chunkLengths (*analysable), c.expected);
    }
}

TEST_F (AnalysableTest, readsEachAcceptedFormatIntoChunksAndQueuesThem)
{
    struct Case
    {
        const char* file;
        int channels;
        int bits;
    };
    const Case cases[] = { { "a.wav", 2, 24 }, { "b.aiff", 1, 16 }, { "c.flac", 2, 16 } };

    TestController controller;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = writeAudio (audioFile (c.file), 44100.0, 35.0, c.channels, c.bits);
        auto analysable = Analysable::create (c.file, &controller, file, nullptr, {});

        EXPECT_EQ (analysable->getLengthInSamples(), static_cast<juce::int64> (44100.0 * 35.0));
        EXPECT_EQ (analysable->getNumChannels(), static_cast<juce::uint32> (c.channels));
        EXPECT_DOUBLE_EQ (analysable->getFileSampleRate(), 44100.0);
        // 35 s at 44100 Hz are 1543500 samples: one full chunk of 1323000 and 5 s, or 220500
        // samples, for the last.
        EXPECT_EQ (chunkLengths (*analysable), (std::vector<juce::int64> { 1323000, 220500 }));
        EXPECT_EQ (countQueued (*controller.getAnalysisManager(), *analysable), 2);
        EXPECT_TRUE (analysable->getCacheFolder().isAChildOf (qv_util::folders::getAnalysableCacheFolder()));
        EXPECT_TRUE (analysable->getAnalysisFolder().isDirectory());

        // The main lane covers the whole file.
        const auto& main = analysable->getEditedRegions (SectionRegionLane::Main);
        ASSERT_EQ (main.size(), 1);
        EXPECT_NEAR (main.getLast()->getEnd(), 35.0, 1.0e-9);
    }
}

TEST_F (AnalysableTest, unusableFilesGiveAnAnalysisWithoutChunks)
{
    TestController controller;

    const auto missing = audioFile ("missing.wav");
    const auto empty = writeAudio (audioFile ("empty.wav"), 48000.0, 0.0, 1, 16);
    const auto garbage = audioFile ("garbage.wav");
    garbage.getParentDirectory().createDirectory();
    garbage.replaceWithText ("this is not audio at all, only text pretending to be a wave file");
    const auto zeroBytes = audioFile ("zero.flac");
    zeroBytes.create();

    for (const auto& file : { missing, empty, garbage, zeroBytes })
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        // create() still returns an object for a file it can't use. Callers see the failure as
        // length 0, no chunks and a null reader.
        auto analysable = Analysable::create ("bad", &controller, file, nullptr, {});
        EXPECT_TRUE (analysable->getChunks().isEmpty());
        EXPECT_EQ (analysable->getLengthInSamples(), 0);
        EXPECT_EQ (analysable->createDryAudioFormatReader(), nullptr);
    }
}

// A file cut off is refused by its reader, as at every door: its frames counted with the
// header's bytes came out as 22 frames of made-up silence.
TEST_F (AnalysableTest, aHeaderThatClaimsMoreFramesThanTheFileHoldsGivesNoAnalysis)
{
    TestController controller;
    const auto file = writeAudio (audioFile ("lying.wav"), 48000.0, 40.0, 1, 16);
    // Cut the data to about 10 s; the header still claims 40 s.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    // Shrinking the block keeps its leading bytes, so the header survives unchanged and only
    // samples at the end are lost. Ten seconds are 48000 frames of 2 bytes, times 10.
    bytes.setSize (44 + 48000 * 2 * 10);
    file.replaceWithData (bytes.getData(), bytes.getSize());

    auto analysable = Analysable::create ("lying", &controller, file, nullptr, {});
    EXPECT_EQ (analysable->getLengthInSamples(), 0);
    EXPECT_TRUE (analysable->getChunks().isEmpty());
    EXPECT_EQ (analysable->createDryAudioFormatReader(), nullptr);
}

TEST (ActivePlaybackRegionMapping, mapsTimelineSamplesToFileSamples)
{
    struct Case
    {
        const char* name;
        ActivePlaybackRegion region;
        juce::int64 timeline;
        double fileRate, treeRate;
        juce::int64 expected;
    };
    // The distance from the region's start is scaled by file rate over tree rate, divided by the
    // stretch and added to the region's file start. For the third case that is 4000 * 48000 /
    // 96000 / 2 = 1000, plus 500 gives 1500. With a stretch of zero the distance is dropped and
    // the file start, 500, is the answer.
    const Case cases[] = {
        { "first sample", { nullptr, 1000, 5000, 200, 1.0 }, 1000, 48000.0, 48000.0, 200 },
        { "last of a second", { nullptr, 1000, 5000, 200, 1.0 }, 1999, 48000.0, 48000.0, 1199 },
        { "rates and stretch", { nullptr, 0, 100000, 500, 2.0 }, 4000, 48000.0, 96000.0, 1500 },
        { "stretch zero is refused", { nullptr, 0, 100000, 500, 0.0 }, 4000, 48000.0, 96000.0, 500 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (toFilePosition (c.region, c.timeline, c.fileRate, c.treeRate), c.expected);
    }
}

TEST_F (AnalysableTest, playheadsFollowTheHostOnlyAfterASecondOfMovement)
{
    TestController controller;
    // Without this the controller returns a null play head state.
    controller.withPlayHead = true;
    const auto file = writeAudio (audioFile ("p.wav"), 48000.0, 5.0, 1, 16);
    auto analysable = Analysable::create ("p", &controller, file, nullptr, {});
    controller.regions.add ({ analysable, 96000, 96000 + 240000, 1000, 1.0 });

    // Before the region: the playhead sits at its file start, penalised by the distance.
    controller.playHead.setTimeInSamples (48000);
    analysable->updatePlayheads();
    ASSERT_EQ (analysable->getPlayheads().size(), 1);
    EXPECT_EQ (analysable->getPlayheads()[0].position, 1000);
    EXPECT_EQ (analysable->getPlayheads()[0].penalty, 48000);
    // The penalty is added to the distance in the file: 10 samples from position 1000, plus the
    // 48000 the host still has to travel to the region's start at 96000.
    EXPECT_EQ (analysable->getDistanceToPlayheads (1000 + 10), 48010);

    controller.regions.clearQuick();
    // The region now starts at 0 while the host stays at 48000, so the playhead lies inside it at
    // 1000 + 48000. This update is also the reference from which the timer steps below measure
    // movement.
    controller.regions.add ({ analysable, 0, 240000, 1000, 1.0 });
    analysable->updatePlayheads();
    EXPECT_EQ (analysable->getPlayheads()[0].position, 49000);

    struct Step
    {
        juce::int64 host;
        juce::int64 expectedPosition;
    };
    // The timer only updates after a move of one second of host samples or more.
    const Step steps[] = { { 48000 + 43200, 49000 }, { 48000 + 48000, 97000 } };
    // Movement counts from the last update, not from the last tick. The first step is 43200
    // samples on and changes nothing. The second is only 4800 past the first but 48000 past the
    // update, so the position becomes 1000 + 96000 = 97000.
    for (const auto& s : steps)
    {
        controller.playHead.setTimeInSamples (s.host);
        // Calling the callback directly keeps the steps independent of the timer's interval and of
        // a running message loop.
        juce::Timer& timer = *analysable;
        timer.timerCallback();
        EXPECT_EQ (analysable->getPlayheads()[0].position, s.expectedPosition);
    }
}

TEST_F (AnalysableTest, setIdChangesOnlyADifferentId)
{
    TestController controller;
    auto analysable = Analysable::create ("one", &controller, audioFile ("x.wav"), nullptr, {});
    analysable->setID ("one");
    EXPECT_EQ (analysable->getId(), "one");
    analysable->setID ("two");
    EXPECT_EQ (analysable->getId(), "two");
}
