/*
 * Checks when cache folders are thinned, deleted or left alone. The tests build folders with
 * makeCache, set their times back with age and then run Analysable::tidyCache over the analysable
 * and transfer roots. Others let an analysis or a claim go and look at what remains on disk. Times
 * must be set after the last change to a folder's contents, since creating a file renews the
 * folder's own modification time.
 */
#include "AnalysisTestSupport.h"

#include <Brisquel/analysis/model/CacheFolderClaim.h>
#include <proto/brisquel_state.pb.h>

#include <support/TempHome.h>
#include <support/TestEnvironment.h>

#include <gtest/gtest.h>

using namespace analysis_test;

namespace
{
// Sets back the folder and the files directly in it, but nothing in its subfolders. The files in
// the analysis folder therefore keep today's times, and a test that expects them to expire relies
// on the age of the cache folder around them.
void age (const juce::File& folder, int days)
{
    const auto t = juce::Time::getCurrentTime() - juce::RelativeTime::days (days);
    folder.setLastModificationTime (t);
    folder.setLastAccessTime (t);
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
    {
        f.setLastModificationTime (t);
        f.setLastAccessTime (t);
    }
}

juce::File makeCache (const juce::File& folder, int days)
{
    folder.getChildFile ("analysis").createDirectory();
    folder.getChildFile ("analysis").getChildFile ("iso_a.wav").create();
    folder.getChildFile ("analysis").getChildFile ("overlap_a.wav").create();
    folder.getChildFile ("analysis").getChildFile ("sub").createDirectory();
    folder.getChildFile ("processed_audio.wav").create();
    folder.getChildFile ("last_used").create();
    // Comes last because each file or folder created above renews the modification time of the
    // folder.
    age (folder, days);
    return folder;
}
} // namespace

class CacheFolderTest : public qv_test::TempHomeTest
{
protected:
    juce::File analysableRoot() const { return qv_util::folders::getAnalysableCacheFolder(); }
    juce::File transferRoot() const { return qv_util::folders::getTransferCacheFolder(); }
};

TEST_F (CacheFolderTest, theLatestOfTheMarkerAndProcessedFileTimesCounts)
{
    const auto folder = makeCache (analysableRoot().getChildFile ("a"), 59);
    folder.getChildFile ("processed_audio.wav").setLastAccessTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (1));
    // The numbers are the days for the analysis contents, then those for the whole folder. Zero
    // switches the first limit off, so only the 60 days count here.
    Analysable::tidyCache (analysableRoot(), transferRoot(), 0, 60, false);
    EXPECT_TRUE (folder.isDirectory());

    const auto bare = analysableRoot().getChildFile ("bare");
    bare.createDirectory();
    // With neither a marker nor a processed file inside, the folder's own time is all there is to
    // judge by, and 90 days are over the limit of 60.
    age (bare, 90);
    Analysable::tidyCache (analysableRoot(), transferRoot(), 0, 60, false);
    EXPECT_FALSE (bare.exists()) << "judged by the folder's own time";
}

TEST_F (CacheFolderTest, tidyingFollowsTheRetentionDays)
{
    struct Case
    {
        const char* name;
        int analysisDays, cacheDays, age;
        bool deleteAll;
        bool folderKept, analysisKept;
    };
    // Each limit works alone, and 0 turns it off. At 10 days the analysis limit of 7 has passed
    // but not the folder's 60, so only the analysis is thinned. At 61 days the whole folder goes.
    // With 7 and 0, even 400 days thin the analysis but keep the folder. Deleting all ignores the
    // age, as the row with 1 day shows.
    const Case cases[] = {
        { "fresh", 7, 60, 1, false, true, true },
        { "analysis expired", 7, 60, 10, false, true, false },
        { "everything expired", 7, 60, 61, false, false, false },
        { "zero keeps folders", 7, 0, 400, false, true, false },
        { "zero keeps analysis", 0, 0, 400, false, true, true },
        { "delete all", 7, 60, 1, true, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = makeCache (analysableRoot().getChildFile (c.name), c.age);
        Analysable::tidyCache (analysableRoot(), transferRoot(), c.analysisDays, c.cacheDays, c.deleteAll);
        EXPECT_EQ (folder.isDirectory(), c.folderKept);
        EXPECT_EQ (folder.getChildFile ("analysis").getChildFile ("iso_a.wav").exists(), c.analysisKept);
        // Thinning is selective: the overlap file stays in each kept folder, even where iso_a.wav
        // and the subfolder beside it are removed.
        if (c.folderKept)
            EXPECT_TRUE (folder.getChildFile ("analysis").getChildFile ("overlap_a.wav").exists());
        if (c.folderKept && ! c.analysisKept)
            EXPECT_FALSE (folder.getChildFile ("analysis").getChildFile ("sub").exists());
        // Leaves the next row's call with only its own folder to judge.
        folder.deleteRecursively();
    }
}

TEST_F (CacheFolderTest, transferRecordingsStayAndOnlyTheirAnalysesAreThinned)
{
    const auto recording = makeCache (transferRoot().getChildFile ("transfer_x"), 100);
    recording.getChildFile ("recording.wav").create();
    const auto inner = makeCache (recording.getChildFile ("analysable_1"), 100);
    // Adding the recording and the inner folder renewed the outer folder's time, so it is set back
    // again.
    age (recording, 100);

    // Even with everything to be deleted, a transfer folder is not removed as a whole. The
    // recording and the inner analysable folder stay, while the processed audio and the complete
    // inner analysis folder go.
    Analysable::tidyCache (analysableRoot(), transferRoot(), 7, 60, true);
    EXPECT_TRUE (recording.getChildFile ("recording.wav").exists());
    EXPECT_FALSE (recording.getChildFile ("processed_audio.wav").exists());
    EXPECT_FALSE (inner.getChildFile ("analysis").exists());
    EXPECT_TRUE (inner.isDirectory());
}

TEST_F (CacheFolderTest, theFolderOfALivingAnalysisIsNeverTidied)
{
    TestController controller;
    auto analysable = Analysable::create ("live", &controller, home().getChildFile ("none.wav"), nullptr, {});
    const auto folder = analysable->getCacheFolder();
    makeCache (folder, 400);

    // Both the age of 400 days and the delete-all flag speak for removal, so only the living
    // analysis can keep the folder.
    Analysable::tidyCache (analysableRoot(), transferRoot(), 7, 60, true);
    EXPECT_TRUE (folder.getChildFile ("analysis").getChildFile ("iso_a.wav").exists());

    analysable = nullptr; // never saved: its own folder goes with it
    EXPECT_FALSE (folder.exists());
}

TEST_F (CacheFolderTest, aSavedAnalysisKeepsItsFolder)
{
    TestController controller;
    auto analysable = Analysable::create ("saved", &controller, home().getChildFile ("none.wav"), nullptr, {});
    const auto folder = analysable->getCacheFolder();
    folder.getChildFile ("processed_audio.wav").create();
    // This mark is what makes the folder stay. An analysis let go without it takes its folder
    // along.
    analysable->markAsSaved();
    analysable = nullptr;
    EXPECT_TRUE (folder.isDirectory());
}

TEST_F (CacheFolderTest, aStoredAnalysisCountsAsUsedNowAndItsFolderOutlivesItsTidying)
{
    TestController controller;
    auto analysable = Analysable::create ("stored", &controller, home().getChildFile ("none.wav"), nullptr, {});
    const auto folder = analysable->getCacheFolder();
    // Set back before storing, so that a recent time can only come from toProto. Done afterwards,
    // it would overwrite the renewed marker.
    makeCache (folder, 400);

    brisquel::AnalysableState state;
    analysable->toProto (state);
    const auto usedRecently = [&] { return Analysable::getLastUsedTime (folder) > juce::Time::getCurrentTime() - juce::RelativeTime::hours (1); };
    // The marker need not be renewed when toProto returns, hence the wait.
    EXPECT_TRUE (qv_test::waitFor (usedRecently)) << "the store renews the marker, soon";

    // Let go before tidying, because a living analysis would protect its folder by itself. What is
    // left to keep it is the renewed time, against limits of 7 and 60 days.
    analysable = nullptr; // stored: its folder stays
    Analysable::tidyCache (analysableRoot(), transferRoot(), 7, 60, false);
    EXPECT_TRUE (folder.getChildFile ("analysis").getChildFile ("iso_a.wav").exists()) << "used just now: kept whole";
}

TEST_F (CacheFolderTest, aShareOfAClaimKeepsTheFolderClaimedUntilBothHaveGone)
{
    const auto folder = home().getChildFile ("claimed");
    ASSERT_TRUE (folder.createDirectory());
    auto claim = CacheFolderClaim::take (folder);
    ASSERT_NE (claim, nullptr);
    auto share = claim->share();
    ASSERT_NE (share, nullptr);
    EXPECT_EQ (share->getFolder(), folder);

    // The object that took the claim goes first, so the folder must stay claimed through the share
    // alone.
    claim = nullptr;
    EXPECT_TRUE (CacheFolderClaim::isClaimed (folder)) << "the share still holds it";
    share = nullptr;
    EXPECT_FALSE (CacheFolderClaim::isClaimed (folder));
}

TEST_F (CacheFolderTest, aCacheFolderOutsideTheCacheRootsIsRefusedAndNothingThereIsDeleted)
{
    qv_test::ScopedTempFolder outside;
    const auto userAudio = outside.child ("analysis").getChildFile ("take.wav");
    userAudio.getParentDirectory().createDirectory();
    userAudio.replaceWithText ("not a wave, but the user's");

    TestController controller;
    auto analysable = Analysable::create ("m", &controller, home().getChildFile ("none.wav"), nullptr, {});
    const auto own = analysable->getCacheFolder();
    // The refusal is silent: the analysable simply keeps the folder it had.
    analysable->setCacheFolder (outside.get());
    EXPECT_EQ (analysable->getCacheFolder(), own);
    EXPECT_TRUE (userAudio.existsAsFile());

    // Nor through a link in place of the analysis folder of a cache inside the roots.
    const auto linked = analysableRoot().getChildFile ("linked");
    ASSERT_TRUE (linked.createDirectory().wasOk());
    // The cache folder itself lies inside the root and is accepted, but its analysis entry leads
    // outside. Clearing that entry must not follow the link, or take.wav would be lost.
    ASSERT_TRUE (outside.child ("analysis").createSymbolicLink (linked.getChildFile ("analysis"), false));
    analysable->setCacheFolder (linked);
    EXPECT_EQ (analysable->getCacheFolder(), linked);
    EXPECT_TRUE (userAudio.existsAsFile());

    // A controller-given folder outside the roots is used, but never deleted at the end.
    auto elsewhere = Analysable::create ("e", &controller, home().getChildFile ("none.wav"), nullptr, outside.child ("cache"));
    // This analysis was never saved, which inside the roots would delete its folder. Here the
    // location alone keeps it.
    elsewhere = nullptr;
    EXPECT_TRUE (outside.child ("cache").isDirectory());
}
