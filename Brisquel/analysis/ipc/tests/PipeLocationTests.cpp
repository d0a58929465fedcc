/*
 * Checks which pipe names are accepted and that the folder holding the pipes is open to its owner
 * alone. The folder tests run on the TempHomeTest fixture and read permission bits straight from
 * the file system.
 */
#include <Brisquel/analysis/ipc/PipeLocation.h>

#include <support/TempHome.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
int modeOf (const juce::File& f)
{
    struct stat info {};
    // lstat does not follow links, so a link would report its own mode rather than its target's.
    lstat (f.getFullPathName().toRawUTF8(), &info);
    return (int) (info.st_mode & 0777);
}

TEST (PipeNames, onlyNamesThatStayInsideThePipeFolder)
{
    for (const char* good : { "Brisquel_AbCdEfGhIjKlMnOp", "a", "x.y-z_1" })
        EXPECT_TRUE (pipe_location::isValidPipeName (good)) << good;

    for (const char* bad : { "", "../evil", "a/b", ".hidden", "..", "with space", "semi;colon", "/tmp/abs" })
        EXPECT_FALSE (pipe_location::isValidPipeName (bad)) << bad;

    // The single letter passes above, so at 101 characters only the length can be the cause of
    // refusal.
    EXPECT_FALSE (pipe_location::isValidPipeName (juce::String::repeatedString ("a", 101)));
}

class PipeFolderTest : public qv_test::TempHomeTest
{
};

TEST_F (PipeFolderTest, thePipeFolderIsPrivate)
{
    const auto path = pipe_location::getPipePath ("Brisquel_test");
    ASSERT_TRUE (path.isNotEmpty());
    EXPECT_EQ (juce::File (path).getParentDirectory(), pipe_location::getPipeFolder());
    EXPECT_EQ (modeOf (pipe_location::getPipeFolder()), 0700);
    EXPECT_TRUE (pipe_location::getPipePath ("../x").isEmpty());
}

TEST_F (PipeFolderTest, anOpenFolderIsClosedAndALinkInItsPlaceRefused)
{
    const auto folder = pipe_location::getPipeFolder();
    folder.createDirectory();
    // Set explicitly because the umask limits the mode that createDirectory gives.
    chmod (folder.getFullPathName().toRawUTF8(), 0777);
    EXPECT_TRUE (pipe_location::ensurePrivatePipeFolder());
    EXPECT_EQ (modeOf (folder), 0700);

    // The real folder has to go first, or the link could not take its path.
    folder.deleteRecursively();
    const auto elsewhere = home().getChildFile ("elsewhere");
    elsewhere.createDirectory();
    ASSERT_TRUE (elsewhere.createSymbolicLink (folder, true));
    EXPECT_FALSE (pipe_location::ensurePrivatePipeFolder());
    EXPECT_TRUE (pipe_location::getPipePath ("Brisquel_test").isEmpty());
}
} // namespace
