#include <Brisquel/files/batch/BatchInputFiles.h>

#include <support/TempHome.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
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

    const auto files = batch::collectInputFiles ({ folder.get().getFullPathName() }, {}, {});

    EXPECT_EQ (namesOf (files, folder.get()), juce::StringArray ({ "Take 1.WAV", "take 2.wav", "take 10.wav" }));
}

TEST_F (BatchInputFilesTest, walksSubfoldersAndSkipsHiddenRejectedListedAndRepeatedFiles)
{
    const auto listed = make ("a.wav");
    make ("sub/deeper/b.wav");
    make ("sub/.hidden.wav");
    make ("notes.txt");
    const auto single = make ("sub/c.wav");

    const juce::StringArray paths { folder.get().getFullPathName(),
                                    single.getFullPathName(), // already found through the folder
                                    "relative/c.wav",         // not an absolute path
                                    folder.child ("missing.wav").getFullPathName() };

    const auto files = batch::collectInputFiles (paths, isWav, { listed });

    EXPECT_EQ (namesOf (files, folder.get()), juce::StringArray ({ "sub/c.wav", "sub/deeper/b.wav" }));

    // The same folder added again brings nothing new.
    juce::Array<juce::File> inBatch { listed };
    inBatch.addArray (files);
    EXPECT_TRUE (batch::collectInputFiles ({ folder.get().getFullPathName() }, isWav, inBatch).isEmpty());
}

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
    ASSERT_EQ (::symlink (folder.child ("loop").getFullPathName().toRawUTF8(),
                          folder.child ("loop/again").getFullPathName().toRawUTF8()),
               0);

    const auto files = batch::collectInputFiles ({ folder.child ("loop").getFullPathName() }, {}, {});

    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0], folder.child ("loop/a.wav"));
}
