/*
 * Checks how a chunk's analysis cache is written to its stored message and read back, and which
 * file paths it accepts on the way. The fixture creates an analysis folder two levels below the
 * analysable cache folder; the path tests set a temporary folder outside it against that one,
 * joined by symbolic links. Stored paths go in through fromProto, and the tests look at which come
 * out as a juce::File and whether the outside files are unchanged. The remaining tests cover
 * merging new results, overlap audio and moving files into the folder.
 */
#include "AnalysisTestSupport.h"

#include <Brisquel/analysis/model/ChunkAnalysisCache.h>

#include <proto/brisquel_state.pb.h>

#include <support/TempHome.h>

#include <gtest/gtest.h>

#include <optional>

#include <unistd.h>

class ChunkCacheTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        qv_test::TempHomeTest::SetUp();
        folder = qv_util::folders::getAnalysableCacheFolder().getChildFile ("abc").getChildFile ("analysis");
        ASSERT_TRUE (folder.createDirectory());
    }
    juce::File folder;
};

TEST_F (ChunkCacheTest, aNewCacheIsStoredWithItsOverlapsAndWithoutALabelLane)
{
    ChunkAnalysisCache cache (folder);
    brisquel::ChunkAnalysisCache message;
    cache.toProto (message);

    EXPECT_TRUE (message.has_head_overlap());
    EXPECT_TRUE (message.has_tail_overlap());
    EXPECT_EQ (message.head_overlap().end_sample(), 0);
    EXPECT_TRUE (juce::File (message.head_overlap().cache_file()).isAChildOf (folder));
    EXPECT_NE (message.head_overlap().cache_file(), message.tail_overlap().cache_file());
    EXPECT_TRUE (message.regions_need_detection());
    EXPECT_FALSE (message.has_inference_label_lane_json());

    // A null label lane is stored as an absent field, and reading that absence has to give null
    // again, not an empty lane.
    ChunkAnalysisCache back (folder);
    back.fromProto (message);
    EXPECT_EQ (back.inferenceLabels, nullptr);
    EXPECT_EQ (back.headOverlap.file, cache.headOverlap.file);
}

TEST_F (ChunkCacheTest, storedResultFilesOutsideTheAnalysisFolderAreRefused)
{
    qv_test::ScopedTempFolder outside;
    const auto victim = outside.child ("user_take.wav");
    victim.replaceWithText ("precious");
    const auto link = folder.getChildFile ("link_out");
    // By its text a path below this link lies in the analysis folder, but it leads to the outside
    // folder, so a comparison of path strings alone would accept it.
    ASSERT_EQ (::symlink (outside.get().getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    struct Case
    {
        const char* name;
        juce::String path;
        bool accepted;
    };
    // The climbing path starts with the folder's own text and then goes up four levels: from
    // analysis to abc, the cache folder, its parent and its grandparent. The bare name is refused
    // as well: it is not joined to the folder, though a file of that name would be inside.
    const Case cases[] = {
        { "inside", folder.getChildFile ("iso_x.wav").getFullPathName(), true },
        { "outside", victim.getFullPathName(), false },
        { "climbs out", folder.getFullPathName() + "/../../../../user_take.wav", false },
        { "through a link", link.getChildFile ("user_take.wav").getFullPathName(), false },
        { "relative", "iso_x.wav", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        brisquel::ChunkAnalysisCache message;
        message.set_cleaned_voice_file (c.path.toStdString());
        message.set_bandwidth_extension_file (c.path.toStdString());
        message.mutable_head_overlap()->set_cache_file (c.path.toStdString());

        ChunkAnalysisCache cache (folder);
        cache.fromProto (message);
        EXPECT_EQ (cache.cleanedVoiceFile != juce::File(), c.accepted);
        EXPECT_EQ (cache.bandwidthExtensionFile != juce::File(), c.accepted);
        // A refused overlap gets a fresh name of its own folder, never the stored one.
        EXPECT_TRUE (cache.headOverlap.file.isAChildOf (folder));

        // Writing through the overlap is the real proof: if a refused path had been kept, this
        // would overwrite the victim. The buffer's samples are left unset because their values
        // play no part.
        cache.headOverlap.setContent (juce::AudioBuffer<float> (1, 10), 48000.0);
        EXPECT_EQ (victim.loadFileAsString(), "precious");
    }
}

TEST_F (ChunkCacheTest, theQuickContainmentCheckAgreesWithTheResolvingOneOnEveryKindOfPath)
{
    qv_test::ScopedTempFolder outside;
    outside.child ("take.wav").replaceWithText ("x");
    outside.child ("sub").createDirectory();
    folder.getChildFile ("real.wav").replaceWithText ("x");
    folder.getChildFile ("deeper").createDirectory();
    const auto link = [] (const juce::File& target, const juce::File& at)
    {
        ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
    };
    link (outside.child ("take.wav"), folder.getChildFile ("file_link.wav"));
    link (outside.get(), folder.getChildFile ("folder_link"));
    // gone.wav is not created, so this link has no target. The table expects it to count as
    // inside, although the path it names lies outside.
    link (outside.child ("gone.wav"), folder.getChildFile ("dangling.wav"));
    link (folder.getChildFile ("real.wav"), folder.getChildFile ("inner_link.wav"));
    // A link from outside into the folder: not below it by its text, inside it once resolved.
    link (folder, outside.child ("into_cache"));
    const auto linkedFolder = outside.child ("linked_analysis");
    link (folder, linkedFolder);

    struct Case
    {
        const char* name;
        juce::File file;
        juce::File in;
        bool inside;
    };
    // Each row states the answer itself, since two checks that merely agreed could share a
    // mistake. The folder counts as inside itself, and a default juce::File on either side gives
    // false. When the folder is given through a link, both sides lead to the same real place.
    const Case cases[] = {
        { "missing file", folder.getChildFile ("iso_1.wav"), folder, true },
        { "existing file", folder.getChildFile ("real.wav"), folder, true },
        { "missing below a missing folder", folder.getChildFile ("a/b/c.wav"), folder, true },
        { "in an existing subfolder", folder.getChildFile ("deeper/x.wav"), folder, true },
        { "the folder itself", folder, folder, true },
        { "a file linked out", folder.getChildFile ("file_link.wav"), folder, false },
        { "below a folder linked out", folder.getChildFile ("folder_link/take.wav"), folder, false },
        { "missing below a folder linked out", folder.getChildFile ("folder_link/new.wav"), folder, false },
        { "a dangling link", folder.getChildFile ("dangling.wav"), folder, true },
        { "a link to a file inside", folder.getChildFile ("inner_link.wav"), folder, true },
        { "outside", outside.child ("take.wav"), folder, false },
        { "through a link from outside", outside.child ("into_cache/real.wav"), folder, true },
        { "in a folder given through a link", linkedFolder.getChildFile ("real.wav"), linkedFolder, true },
        { "deep below the cache root", folder.getChildFile ("iso_2.wav"), qv_util::folders::getAnalysableCacheFolder(), true },
        { "below a link, under the cache root", folder.getChildFile ("folder_link/take.wav"),
          qv_util::folders::getAnalysableCacheFolder(), false },
        { "no file", juce::File(), folder, false },
        { "no folder", folder.getChildFile ("iso_1.wav"), juce::File(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (qv_util::folders::isInside (c.file, c.in), c.inside);
        EXPECT_EQ (analysis_files::isInside (c.file, c.in), c.inside);
    }

    // With the roots looked up once for a restore and without, the same answers.
    for (bool scoped : { false, true })
    {
        SCOPED_TRACE (scoped ? "scoped roots" : "roots per call");
        // The optional lets one loop body run with and without looked-up roots. It is destroyed at
        // the end of each pass, after which current() has to be null, so that later calls do not
        // use leftover roots.
        std::optional<analysis_files::ScopedCacheRoots> roots;
        if (scoped)
            roots.emplace();
        EXPECT_TRUE (analysis_files::isInsideCacheRoots (folder.getChildFile ("iso_3.wav")));
        EXPECT_FALSE (analysis_files::isInsideCacheRoots (outside.child ("take.wav")));
        EXPECT_FALSE (analysis_files::isInsideCacheRoots (folder.getChildFile ("folder_link/take.wav")));
    }
    EXPECT_EQ (analysis_files::ScopedCacheRoots::current(), nullptr);
}

TEST_F (ChunkCacheTest, takingAlgorithmicResultsKeepsEditsMadeMeanwhile)
{
    struct Case
    {
        const char* name;
        int rideValues, rideEdits, mouthValues, mouthEdits;
        int expectedRideEdits, expectedMouthEdits;
    };
    // Empty ride edits grow to the new curve's length, 0 to 300, while ride edits that exist keep
    // their own length, 3 against 300. Strength edits follow the new curve in both directions: 260
    // are cut to 250 and 100 grow to 250.
    const Case cases[] = {
        { "empty ride edits are sized", 300, 0, 0, 0, 300, 0 },
        { "existing ride edits stay", 300, 3, 0, 0, 3, 0 },
        { "longer strength edits are cut", 0, 0, 250, 260, 0, 250 },
        { "shorter strength edits grow", 0, 0, 250, 100, 0, 250 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ChunkAnalysisCache from (folder), to (folder);
        from.rideCurveDb.insertMultiple (0, -1.0f, c.rideValues);
        from.mouthNoiseChangeDb.insertMultiple (0, -2.0f, c.mouthValues);
        from.sibilanceRebuildRequested = true;
        to.rideUserEditsDb.insertMultiple (0, 4.0f, c.rideEdits);
        to.mouthNoiseStrengthEdits.insertMultiple (0, 5.0f, c.mouthEdits);

        to.takeAlgorithmicResults (from);
        EXPECT_EQ (to.rideUserEditsDb.size(), c.expectedRideEdits);
        EXPECT_EQ (to.mouthNoiseStrengthEdits.size(), c.expectedMouthEdits);
        // A new cache asks for region detection, as the first test shows, so taking the results is
        // what clears it. The rebuild request set on the source is not carried over.
        EXPECT_FALSE (to.needsRegionDetection);
        EXPECT_FALSE (to.sibilanceRebuildRequested);
        if (c.mouthEdits > 0)
            EXPECT_EQ (to.mouthNoiseStrengthEdits[0], 5.0f);
    }
}

TEST_F (ChunkCacheTest, overlapRecordsReadAndWriteTheirAudio)
{
    // With its parent folder missing, the record gets no file, so the write stores nothing and the
    // read gives null.
    AnalysisOverlapData missingFolder (folder.getChildFile ("nope"));
    EXPECT_EQ (missingFolder.file, juce::File());
    missingFolder.setContent (juce::AudioBuffer<float> (1, 10), 48000.0);
    EXPECT_EQ (missingFolder.getContent(), nullptr);

    brisquel::AnalysisOverlapData message;
    message.set_start_sample (500);
    // The end lies before the start. The range keeps the start and becomes empty at 500, as
    // juce::Range does when built from these two values; it is not swapped to 100 to 500.
    message.set_end_sample (100);
    AnalysisOverlapData reversed (folder);
    reversed.fromProto (message);
    EXPECT_EQ (reversed.getRange(), juce::Range<juce::int64> (500, 500));
    EXPECT_EQ (reversed.file, juce::File()); // no stored file

    // Levels above full scale survive, and a second write replaces the first.
    AnalysisOverlapData overlap (folder);
    juce::AudioBuffer<float> loud (1, 100);
    loud.clear();
    // A file with integer samples would clip 1.75 to full scale. Reading back 100 samples, not 50
    // or 150, shows that the second write replaced the first and was not appended.
    loud.setSample (0, 10, 1.75f);
    overlap.setContent (juce::AudioBuffer<float> (1, 50), 48000.0);
    overlap.setContent (loud, 48000.0);
    const auto back = overlap.getContent();
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->getNumSamples(), 100);
    EXPECT_FLOAT_EQ (back->getSample (0, 10), 1.75f);
}

TEST_F (ChunkCacheTest, movingIntoTheCacheFolderTouchesOnlyCacheFiles)
{
    const auto target = folder;
    const auto otherCache = qv_util::folders::getAnalysableCacheFolder().getChildFile ("old").getChildFile ("iso_a.wav");
    otherCache.create();
    qv_test::ScopedTempFolder outside;
    const auto userFile = outside.child ("mine.wav");
    userFile.replaceWithText ("keep");

    // This file is not created on disk. Its path already lies below the target, so it has to stay
    // as it is, subfolder included, and not be flattened to the target's top level.
    auto inside = target.getChildFile ("sub").getChildFile ("iso_b.wav");
    // moveToCacheFolder rewrites the juce::File it is given, so copies are passed and the
    // originals still name the old places for the checks below.
    auto moved = otherCache;
    auto refused = userFile;

    ChunkAnalysisCache::moveToCacheFolder (inside, target);
    ChunkAnalysisCache::moveToCacheFolder (moved, target);
    ChunkAnalysisCache::moveToCacheFolder (refused, target);

    EXPECT_EQ (inside, target.getChildFile ("sub").getChildFile ("iso_b.wav"));
    EXPECT_EQ (moved, target.getChildFile ("iso_a.wav"));
    EXPECT_TRUE (moved.existsAsFile());
    EXPECT_FALSE (otherCache.exists());
    EXPECT_EQ (refused, juce::File());
    EXPECT_EQ (userFile.loadFileAsString(), "keep");
}
