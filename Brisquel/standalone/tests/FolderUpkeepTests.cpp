/*
 * Checks how the standalone program creates its folders and clears old files out of them, using
 * real files under a temporary home. Files are given a chosen age through their modification time,
 * then one of the upkeep functions is run and the test looks at what is left on disk. Failures to
 * create a folder are counted in the log. The last test also holds one pipe open and claims
 * another, because answer files are kept or deleted by the state of the pipe they name.
 */
#include <Brisquel/analysis/ipc/PipeConnection.h>
#include <Brisquel/analysis/ipc/PipeLocation.h>
#include <Brisquel/analysis/ipc/PipeOwnership.h>
#include <Brisquel/standalone/FolderUpkeep.h>
#include <qv_util/qv_util.h>
#include <support/TempHome.h>

#include <gtest/gtest.h>

namespace
{
namespace folders = qv_util::folders;

class FolderUpkeep : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        qv_test::TempHomeTest::SetUp();
        logger = qv_util::Logger::create ("UpkeepTest");
    }
    // The reverse of the set-up: the log is released before the base class takes down the home
    // folder it lies in.
    void TearDown() override
    {
        logger.reset();
        qv_test::TempHomeTest::TearDown();
    }

    // The file name follows the name given to the logger in `SetUp`; the two must be changed
    // together.
    static juce::File logFile() { return qv_util::getLogFolder().getChildFile ("UpkeepTest.log"); }
    static int errorLines()
    {
        int n = 0;
        for (const auto& line : juce::StringArray::fromLines (logFile().loadFileAsString()))
            n += line.contains ("Failed to create required directory: ") ? 1 : 0;
        return n;
    }

    // The time is set after the text is written, since writing would move it back to now. With an
    // age of 6 minutes the file looks as if it was last changed 6 minutes ago.
    static juce::File fileAged (const juce::File& folder, const char* name, juce::RelativeTime age)
    {
        auto f = folder.getChildFile (name);
        f.replaceWithText ("x");
        f.setLastModificationTime (juce::Time::getCurrentTime() - age);
        return f;
    }

    std::shared_ptr<qv_util::Logger> logger;
};
} // namespace

TEST_F (FolderUpkeep, createsAllFiveFoldersOnceAndThenStaysQuiet)
{
    const juce::File expected[] = {
        home().getChildFile ("Documents/Quorvane/Brisquel Presets"),
        home().getChildFile (".config/Quorvane/Brisquel/temp"),
        home().getChildFile (".config/Quorvane/Brisquel"),
        home().getChildFile (".config/Quorvane/Brisquel/temp/ipc_cache"),
        home().getChildFile ("Documents/Brisquel Projects"),
    };
    // The application-data folder already holds the test's log folder.
    for (const auto& f : expected)
        if (f != folders::getApplicationDataFolder())
            ASSERT_FALSE (f.exists()) << f.getFullPathName();

    createRequiredDirectories();
    for (const auto& f : expected)
        EXPECT_TRUE (f.isDirectory()) << f.getFullPathName();

    // The second call finds all the folders in place and must not take that for a failure, so the
    // count of error lines stays at 0.
    createRequiredDirectories();
    EXPECT_EQ (errorLines(), 0);
}

// The file stands where the temporary folder should be. It must be left alone, and the hand-off
// folder inside that path cannot be made. Only this one is logged, hence a count of 1, and the
// folders elsewhere must still be created.
TEST_F (FolderUpkeep, aFileNamedTempBlocksOnlyTheFoldersBelowIt)
{
    ASSERT_TRUE (folders::getApplicationDataFolder().createDirectory());
    ASSERT_TRUE (folders::getTemporaryFolder().replaceWithText ("in the way"));

    createRequiredDirectories();

    EXPECT_TRUE (folders::getTemporaryFolder().existsAsFile());
    EXPECT_FALSE (folders::getHandOffFolder().exists());
    EXPECT_TRUE (folders::getPresetsFolder().isDirectory());
    EXPECT_TRUE (folders::getProjectsFolder().isDirectory());
    EXPECT_EQ (errorLines(), 1);
    EXPECT_TRUE (logFile().loadFileAsString().contains ("Failed to create required directory: "
                                                         + folders::getHandOffFolder().getFullPathName()));
}

TEST_F (FolderUpkeep, tidyingDeletesOnlyFilesPastTheirAge)
{
    createRequiredDirectories();
    const auto temp = folders::getTemporaryFolder();
    const auto handOff = folders::getHandOffFolder();

    struct Case
    {
        const char* name;
        juce::File folder;
        juce::RelativeTime age;
        bool survives;
    };
    // The ages lie on both sides of each limit, between 4 and 6 minutes for the temporary folder
    // and between 23 and 25 hours for the hand-off folder. The hand-off folder lies inside the
    // temporary one, so its file of 23 hours survives only if the shorter limit is not applied to
    // subfolders.
    const Case cases[] = {
        { "temp, 4 minutes", temp, juce::RelativeTime::minutes (4), true },
        { "temp, 6 minutes", temp, juce::RelativeTime::minutes (6), false },
        { ".hidden temp, 6 minutes", temp, juce::RelativeTime::minutes (6), false },
        { "hand-off, 23 hours", handOff, juce::RelativeTime::hours (23), true },
        { "hand-off, 25 hours", handOff, juce::RelativeTime::hours (25), false },
    };

    // Filled in the order of `cases`, so the same index finds the file and its expectation after
    // the tidying.
    std::vector<juce::File> files;
    for (const auto& c : cases)
        files.push_back (fileAged (c.folder, c.name, c.age));

    // An old file below a subfolder of the temporary folder is not the first step's business.
    ASSERT_TRUE (temp.getChildFile ("sub").createDirectory());
    fileAged (temp.getChildFile ("sub"), "old", juce::RelativeTime::days (3));

    tidyTemporaryFolders();

    for (size_t i = 0; i < files.size(); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        EXPECT_EQ (files[i].existsAsFile(), cases[i].survives);
    }
    EXPECT_TRUE (handOff.isDirectory());
    EXPECT_TRUE (temp.getChildFile ("sub/old").existsAsFile());
}

TEST_F (FolderUpkeep, deletingInAMissingFolderDoesNothing)
{
    // An age of zero spares no file for being too new, so nothing but the missing folder decides
    // here. It must not be created along the way.
    deleteFilesOlderThan (home().getChildFile ("absent"), juce::RelativeTime::seconds (0));
    EXPECT_FALSE (home().getChildFile ("absent").exists());
}

namespace
{
// A bare end of a pipe that ignores what it is told; it is there to hold a pipe open as a worker
// would.
class PipeEnd : public PipeConnection
{
public:
    PipeEnd() : PipeConnection (false, 1024) {}
    // Disconnects here and not only in the base class, because once this destructor has ended the
    // overrides below can no longer be reached by a callback.
    ~PipeEnd() override { disconnect (false); }
    void connectionMade() override {}
    void connectionLost() override {}
    void messageReceived (const juce::MemoryBlock&) override {}
};
} // namespace

// A worker that died as it wrote an answer left files that no message named, which only the
// rule of a day took away. They carry their pipe's name: once no worker reads that pipe and no
// client claims it, they go whatever their age.
TEST_F (FolderUpkeep, answerFilesOfAPipeWithNoWorkerAndNoClientGoAtOnce)
{
    const auto handOff = folders::getHandOffFolder();
    ASSERT_TRUE (handOff.createDirectory().wasOk());

    // The worker and the claim are locals of the test, so both are still in force when the folder
    // is tidied.
    PipeEnd worker;
    ASSERT_TRUE (worker.createPipe (pipe_location::getPipePath ("Brisquel_working")));
    pipe_ownership::Claim claim;
    ASSERT_TRUE (claim.acquire (pipe_location::getPipePath ("Brisquel_claimed")));

    struct Case
    {
        const char* name;
        bool kept;
    };
    // The part before the `@` names the pipe. All files are one second old, far below the limit of
    // a day, so the one that goes can only have gone because of its pipe.
    const Case cases[] = {
        { "Brisquel_ended@abcdefghijklmnop.wav", false },
        { "Brisquel_working@abcdefghijklmnop.wav", true },  // its worker may still name it
        { "Brisquel_claimed@abcdefghijklmnop.wav", true },  // its client restarts the worker
        { "abcdefghijklmnop.wav", true },                    // a request, or another's file
        { "not a pipe@abcdefghijklmnop.wav", true },
    };
    for (const auto& c : cases)
        fileAged (handOff, c.name, juce::RelativeTime::seconds (1));
    // A link named like an answer file is neither followed nor deleted.
    const auto outside = fileAged (home(), "outside.wav", juce::RelativeTime::seconds (1));
    // Named for the same ended pipe as the file that is deleted, so being a link is all that can
    // save it.
    const auto link = handOff.getChildFile ("Brisquel_ended@alinkalinkalinka.wav");
    ASSERT_TRUE (outside.createSymbolicLink (link, false));

    tidyHandOffFolder();

    for (const auto& c : cases)
        EXPECT_EQ (handOff.getChildFile (c.name).existsAsFile(), c.kept) << c.name;
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (outside.existsAsFile());
}
