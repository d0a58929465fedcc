/*
 * Checks which files batch::collectInputFiles finds for a list of dropped paths, and in what
 * order. Each test builds a small tree in a temporary folder, collects from it, and compares the
 * names relative to that folder. The trees cover natural sorting, hidden and repeated files, names
 * that differ only in case, symbolic links that lead back, and the limits on depth and number.
 */
#include <Brisquel/files/batch/BatchInputFiles.h>

#include <support/TempHome.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// Relative names keep the expected lists independent of where the temporary folder lies, and they
// keep the order of the files.
juce::StringArray namesOf (const juce::Array<juce::File>& files, const juce::File& root)
{
    juce::StringArray names;

    for (const auto& file : files)
        names.add (file.getRelativePathFrom (root));

    return names;
}

bool isWav (const juce::File& file)
{
    return file.hasFileExtension ("wav");
}

class BatchInputFilesTest : public ::testing::Test
{
protected:
    // Creates missing parent folders too. The content is one letter, since the filter used here,
    // isWav, goes by the extension alone.
    juce::File make (const juce::String& relativePath)
    {
        auto file = folder.child (relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText ("x"));
        return file;
    }

    qv_test::ScopedTempFolder folder;
};
} // namespace

TEST_F (BatchInputFilesTest, sortsAFolderInNaturalOrderWithoutRegardToCase)
{
    make ("take 10.wav");
    make ("take 2.wav");
    make ("Take 1.WAV");

    // An empty filter accepts every file. Plain text order would put "take 10" before "take 2";
    // natural order compares the numbers.
    const auto files = batch::collectInputFiles ({ folder.get().getFullPathName() }, {}, {});

    EXPECT_EQ (namesOf (files, folder.get()), juce::StringArray ({ "Take 1.WAV", "take 2.wav", "take 10.wav" }));
}

TEST_F (BatchInputFilesTest, walksSubfoldersAndSkipsHiddenRejectedListedAndRepeatedFiles)
{
    const auto listed = make ("a.wav");
    make ("sub/deeper/b.wav");
    make ("sub/.hidden.wav");
    make (".config/app/cache/take.wav"); // a program's own files, below a hidden folder
    make ("notes.txt");
    const auto single = make ("sub/c.wav");
    make (".takes/e.wav");

    const juce::StringArray paths { folder.get().getFullPathName(),
                                    single.getFullPathName(), // already found through the folder
                                    folder.child (".takes").getFullPathName(), // a hidden folder named itself is searched
                                    "relative/c.wav",         // not an absolute path
                                    folder.child ("missing.wav").getFullPathName() };

    const auto files = batch::collectInputFiles (paths, isWav, { listed });

    // The whole result is sorted, not path by path: ".takes" was named third and comes first.
    EXPECT_EQ (namesOf (files, folder.get()), juce::StringArray ({ ".takes/e.wav", "sub/c.wav", "sub/deeper/b.wav" }));

    // The same folder added again brings nothing new.
    juce::Array<juce::File> inBatch { listed };
    inBatch.addArray (files);
    EXPECT_TRUE (batch::collectInputFiles ({ folder.get().getFullPathName() }, isWav, inBatch).isEmpty());
}

// Needs a file system that tells upper from lower case, as is usual on Linux; elsewhere the second
// make would overwrite the first.
TEST_F (BatchInputFilesTest, namesDifferingOnlyInCaseAreDistinctFilesHere)
{
    const auto upper = make ("Take.wav");
    const auto lower = make ("take.wav");

    const auto files = batch::collectInputFiles ({ upper.getFullPathName(), lower.getFullPathName() }, {}, {});
    EXPECT_EQ (files.size(), 2);

    // A listed file only hides itself, not its namesake in another case.
    const auto rest = batch::collectInputFiles ({ folder.get().getFullPathName() }, {}, { upper });
    ASSERT_EQ (rest.size(), 1);
    EXPECT_EQ (rest[0], lower);
}

TEST_F (BatchInputFilesTest, aLinkBackToItsOwnFolderEndsTheWalk)
{
    make ("loop/a.wav");
    // The link inside the folder points to the folder itself, so a walk that followed it blindly
    // would find loop/again/a.wav, loop/again/again/a.wav and so on.
    ASSERT_EQ (::symlink (folder.child ("loop").getFullPathName().toRawUTF8(),
                          folder.child ("loop/again").getFullPathName().toRawUTF8()),
               0);

    const auto files = batch::collectInputFiles ({ folder.child ("loop").getFullPathName() }, {}, {});

    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0], folder.child ("loop/a.wav"));
}

TEST_F (BatchInputFilesTest, linksUpwardsOrInCirclesAreWalkedOnceAndNeverAgain)
{
    // take/up leads to the folder above the dropped one; a/b and b/a lead to each other.
    make ("take/one.wav");
    // Lies outside the dropped folder and can be reached only through take/up, so its absence
    // below shows that the link upwards was not followed out of it.
    make ("beside.wav");
    make ("take/a/two.wav");
    make ("take/b/three.wav");
    const auto link = [this] (const juce::String& target, const juce::String& linkPath)
    { ASSERT_EQ (::symlink (folder.child (target).getFullPathName().toRawUTF8(), folder.child (linkPath).getFullPathName().toRawUTF8()), 0); };
    link ("", "take/up");
    link ("take/b", "take/a/toB");
    link ("take/a", "take/b/toA");

    // Folder b is first reached through the link in a, so three.wav is listed under take/a/toB; b
    // itself and the way back through toA then add nothing.
    const auto files = batch::collectInputFiles ({ folder.child ("take").getFullPathName() }, isWav, {});

    // Each folder once, by whichever path came first; nothing from above the dropped folder.
    EXPECT_EQ (namesOf (files, folder.get()), juce::StringArray ({ "take/a/toB/three.wav", "take/a/two.wav", "take/one.wav" }));
}

TEST_F (BatchInputFilesTest, stopsAtTheDepthAndFileLimitsAndWhenCancelled)
{
    make ("top.wav");
    make ("1/2/deep.wav");
    make ("1/2/3/deeper.wav");
    for (int i = 0; i < 5; ++i)
        make ("many/" + juce::String (i) + ".wav");

    // The limits are given as number of files, depth below the named folder, and an optional
    // cancel flag.
    struct Case
    {
        const char* name;
        batch::CollectLimits limits;
        int expected;
    };
    std::atomic<bool> cancelled { true };
    // The tree holds 8 files: one at the top, two below 1/2 and five in "many". A depth of 2 loses
    // only 1/2/3/deeper.wav, and a depth of 0 leaves top.wav.
    const Case cases[] = {
        { "no limit reached", {}, 8 },
        { "two levels below", { 100, 2, nullptr }, 7 },
        { "files only at the top", { 100, 0, nullptr }, 1 },
        { "three files at most", { 3, 32, nullptr }, 3 },
        { "cancelled before the start", { 100, 32, &cancelled }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (batch::collectInputFiles ({ folder.get().getFullPathName() }, isWav, {}, c.limits).size(), c.expected);
    }
}
