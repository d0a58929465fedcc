#include <qv_util/qv_util.h>

#include <support/TempHome.h>
#include <support/TestFiles.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include <unistd.h>

namespace
{
using qv_util::FileReplaceResult;

class FileReplacementTest : public ::testing::Test
{
protected:
    qv_test::ScopedTempFolder temp;
    juce::File folder = temp.get();

    juce::File write (const juce::String& relativePath, const juce::String& text)
    {
        const auto file = folder.getChildFile (relativePath);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    static FileReplaceResult replaceWith (const juce::File& target, const juce::String& text)
    {
        return qv_util::replaceFileWithTemporary (target, [&text] (juce::OutputStream& s) { return s.writeText (text, false, false, nullptr); });
    }
};
} // namespace

TEST_F (FileReplacementTest, replacesAnExistingFileOrCreatesAMissingOne)
{
    const auto existing = write ("Voice.QV", "old");
    EXPECT_EQ (replaceWith (existing, "new"), FileReplaceResult::replaced);
    EXPECT_EQ (existing.loadFileAsString(), "new");

    const auto missing = folder.getChildFile ("Fresh.QV");
    EXPECT_EQ (replaceWith (missing, "first"), FileReplaceResult::replaced);
    EXPECT_EQ (missing.loadFileAsString(), "first");

    EXPECT_EQ (qv_test::namesBelow (folder), "Fresh.QV|Voice.QV");
}

TEST_F (FileReplacementTest, leavesTheTargetWhenTheTemporaryCannotBeOpened)
{
    const auto target = write ("Voice.QV", "old");
    // The temporary's name is taken by a link into nowhere: the name looks free, opening fails.
    ASSERT_EQ (symlink ("/nonexistent-folder/x", folder.getChildFile ("Voice.tmp").getFullPathName().toRawUTF8()), 0);

    bool wrote = false;
    const auto result = qv_util::replaceFileWithTemporary (target, [&] (juce::OutputStream& s) { wrote = true; s << "new"; return true; });
    EXPECT_EQ (result, FileReplaceResult::openFailed);
    EXPECT_FALSE (wrote);
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_EQ (qv_test::namesBelow (folder), "Voice.QV");

    EXPECT_EQ (replaceWith (target, "new"), FileReplaceResult::replaced);
    EXPECT_EQ (target.loadFileAsString(), "new");
}

TEST_F (FileReplacementTest, failuresKeepTheOldFileAndRemoveThePartialTemporary)
{
    struct Case
    {
        const char* name;
        bool targetIsFolder;     // a folder with content cannot be renamed over
        bool writerSucceeds;
        FileReplaceResult expected;
    };
    const Case cases[] = {
        { "writer reports a failure", false, false, FileReplaceResult::writeFailed },
        { "rename over a non-empty folder", true, true, FileReplaceResult::renameFailed },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qv_test::ScopedTempFolder caseFolder;
        const auto target = caseFolder.child ("Voice.QV");
        if (c.targetIsFolder)
            ASSERT_TRUE (target.createDirectory() && target.getChildFile ("inside").replaceWithText ("kept"));
        else
            ASSERT_TRUE (target.replaceWithText ("old"));

        const auto result = qv_util::replaceFileWithTemporary (target, [&] (juce::OutputStream& s) {
            s << "partial";
            return c.writerSucceeds;
        });
        EXPECT_EQ (result, c.expected);
        if (c.targetIsFolder)
        {
            EXPECT_EQ (target.getChildFile ("inside").loadFileAsString(), "kept");
            EXPECT_EQ (qv_test::namesBelow (caseFolder.get()), "Voice.QV|Voice.QV/inside");
        }
        else
        {
            EXPECT_EQ (target.loadFileAsString(), "old");
            EXPECT_EQ (qv_test::namesBelow (caseFolder.get()), "Voice.QV");
        }
    }
}

TEST_F (FileReplacementTest, aThrowingWriterLeavesNoTemporaryBehind)
{
    const auto target = write ("Voice.QV", "old");
    EXPECT_THROW (qv_util::replaceFileWithTemporary (target, [] (juce::OutputStream& s) -> bool {
                      s << "partial";
                      throw std::runtime_error ("writer failed");
                  }),
                  std::runtime_error);
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_EQ (qv_test::namesBelow (folder), "Voice.QV");
}

TEST_F (FileReplacementTest, aTemporaryNameInUseIsLeftAlone)
{
    const auto target = write ("Voice.QV", "old");
    const auto someoneElses = write ("Voice.tmp", "not ours");

    EXPECT_EQ (replaceWith (target, "new"), FileReplaceResult::replaced);
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (someoneElses.loadFileAsString(), "not ours");
    EXPECT_EQ (qv_test::namesBelow (folder), "Voice.QV|Voice.tmp");
}

TEST_F (FileReplacementTest, aMissingFolderIsAnOpenFailure)
{
    const auto target = folder.getChildFile ("missing/Voice.QV");
    EXPECT_EQ (replaceWith (target, "new"), FileReplaceResult::openFailed);
    EXPECT_FALSE (target.getParentDirectory().exists());
}
