/*
 * Checks qv_util::replaceFileWithTemporary and qv_util::makeFolder on the real file system. The
 * former lets a callback write a temporary file beside the target and then renames it into place,
 * so the tests look at the returned result, at the target's content and at the names left in the
 * folder. They cover a failing and a throwing writer, a temporary name that is already taken, and
 * a missing folder. The last two tests run pairs of threads against the same file or the same
 * missing parent folders, many rounds each, because a collision depends on timing.
 */
#include <qv_util/qv_util.h>

#include <support/TempHome.h>
#include <support/TestFiles.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace
{
using qv_util::FileReplaceResult;

class FileReplacementTest : public ::testing::Test
{
protected:
    qv_test::ScopedTempFolder temp;
    // Initialised from temp, so it has to stay declared after it.
    juce::File folder = temp.get();

    juce::File write (const juce::String& relativePath, const juce::String& text)
    {
        const auto file = folder.getChildFile (relativePath);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    // Replaces the target with the text as UTF-8, without a byte order mark and with line ends
    // unchanged. The result of writeText() is the writer's own verdict, so a failed write reaches
    // the caller as a failure. Being static it touches no fixture state, which lets two threads
    // call it at once.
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

    // The whole listing is compared, so a temporary left behind would show up as an extra name.
    EXPECT_EQ (qv_test::namesBelow (folder), "Fresh.QV|Voice.QV");
}

TEST_F (FileReplacementTest, aLinkIntoNowhereAtTheTemporaryNameIsLeftAlone)
{
    const auto target = write ("Voice.QV", "old");
    // The name looks free to an existence test, but it is taken: writing through the link
    // would fail (or, were its folder there, write somewhere else).
    const auto link = folder.getChildFile ("Voice.tmp");
    ASSERT_EQ (symlink ("/nonexistent-folder/x", link.getFullPathName().toRawUTF8()), 0);

    EXPECT_EQ (replaceWith (target, "new"), FileReplaceResult::replaced);
    EXPECT_EQ (target.loadFileAsString(), "new");
    // Still a link: it was neither written through nor replaced by the rename, so the temporary
    // must have used another name.
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (qv_test::namesBelow (folder), "Voice.QV|Voice.tmp");
}

TEST_F (FileReplacementTest, failuresKeepTheOldFileAndRemoveThePartialTemporary)
{
    struct Case
    {
        const char* name;
        bool targetIsFolder;     // a folder with content cannot be renamed over
        // What the callback returns. False counts as a failed write even though bytes have already
        // gone into the stream.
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
        // A folder for each case, so that a leftover from one cannot appear in the listing of the
        // next.
        qv_test::ScopedTempFolder caseFolder;
        const auto target = caseFolder.child ("Voice.QV");
        if (c.targetIsFolder)
            ASSERT_TRUE (target.createDirectory() && target.getChildFile ("inside").replaceWithText ("kept"));
        else
            ASSERT_TRUE (target.replaceWithText ("old"));

        // Both cases write the same bytes and part ways afterwards. In the first the writer
        // returns false, so no rename may follow and the result is writeFailed. In the second the
        // writer returns true, and the rename then meets a folder with content, which gives
        // renameFailed.
        const auto result = qv_util::replaceFileWithTemporary (target, [&] (juce::OutputStream& s) {
            s << "partial";
            return c.writerSucceeds;
        });
        EXPECT_EQ (result, c.expected);
        if (c.targetIsFolder)
        {
            EXPECT_EQ (target.getChildFile ("inside").loadFileAsString(), "kept");
            // The listing goes into subfolders, so the kept folder shows up together with its
            // content.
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
    // The exception has to reach the caller, with the temporary removed on the way out. The lambda
    // has no return statement, so its bool result must be spelled out; deduction would give void.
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
    // Here the name is taken by an ordinary file, which an existence test does see, unlike the
    // dangling link above. The replacement has to pick another name and leave this content alone.
    const auto someoneElses = write ("Voice.tmp", "not ours");

    EXPECT_EQ (replaceWith (target, "new"), FileReplaceResult::replaced);
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (someoneElses.loadFileAsString(), "not ours");
    EXPECT_EQ (qv_test::namesBelow (folder), "Voice.QV|Voice.tmp");
}

TEST_F (FileReplacementTest, aMissingFolderIsAnOpenFailure)
{
    const auto target = folder.getChildFile ("missing/Voice.QV");
    // The parent folder is not created on the way. A caller that may face a missing folder has to
    // make it first, for example with makeFolder().
    EXPECT_EQ (replaceWith (target, "new"), FileReplaceResult::openFailed);
    EXPECT_FALSE (target.getParentDirectory().exists());
}

// Two writers of one file at once (two command-line runs that write the same regions file)
// took the same free temporary name: the second's stream appended to the first's bytes, so
// one of them, or both, reported a write that had not failed, and the bytes renamed into
// place could hold both documents.
TEST_F (FileReplacementTest, twoWritersAtOnceEachLeaveAWholeFile)
{
    const auto target = folder.getChildFile ("take_regions.json");
    // Each text repeats a single letter, so a file holding parts of both, or both in a row with
    // 100000 characters, equals neither.
    const juce::String first = juce::String::repeatedString ("a", 50000), second = juce::String::repeatedString ("b", 50000);
    std::atomic<int> failures { 0 };

    for (int round = 0; round < 200; ++round)
    {
        // A starting gate: each thread counts itself in and spins until both are there, so that
        // the two replacements begin almost together. It is made anew each round because a used
        // one already stands at 2 and would hold nobody back.
        std::atomic<int> ready { 0 };
        const auto writer = [&] (const juce::String& text)
        {
            ++ready;
            while (ready.load() < 2) {}
            if (replaceWith (target, text) != FileReplaceResult::replaced)
                ++failures;
        };
        // Both threads refer to ready, target and failures, so they must be joined before the
        // round ends and before the file is read.
        std::thread a (writer, first), b (writer, second);
        a.join();
        b.join();

        const auto written = target.loadFileAsString();
        // Either text is right, because the later rename wins. Only a mixture or a partial file is
        // wrong.
        ASSERT_TRUE (written == first || written == second) << "round " << round << ": " << written.length() << " characters";
        ASSERT_EQ (qv_test::namesBelow (folder), "take_regions.json") << "round " << round;
    }

    EXPECT_EQ (failures.load(), 0);
}

// A preset saved into a new subfolder while the default preset was written beside it failed
// now and then: both made the presets folder, and JUCE gives up when the other came first.
TEST_F (FileReplacementTest, aFolderTreeMadeByTwoWritersAtOnceIsMadeForBoth)
{
    int failures = 0;
    for (int round = 0; round < 200; ++round)
    {
        // A new base for each round, so that the base, "presets" and "Talk" are all missing when
        // the threads start. The two paths differ only in their last folder, which makes the
        // threads compete for every parent.
        const auto base = folder.getChildFile ("round" + juce::String (round));
        std::atomic<bool> go { false };
        bool made[2] = { false, false };
        std::thread writers[2];
        for (int w = 0; w < 2; ++w)
            writers[w] = std::thread ([&, w]
            {
                while (! go)
                    std::this_thread::yield();
                // w is captured by value because the loop goes on changing it. Each thread writes
                // its own element of made, and the elements are read after the joins, so no lock
                // is needed.
                made[w] = qv_util::makeFolder (base.getChildFile ("presets/Talk").getChildFile (w == 0 ? "a" : "b"));
            });
        go = true;
        for (auto& writer : writers)
            writer.join();
        // Adds 0, 1 or 2 for each round, one for each thread whose folder was not made.
        failures += (made[0] ? 0 : 1) + (made[1] ? 0 : 1);
    }
    EXPECT_EQ (failures, 0);

    // A plain file in the way is no folder.
    const auto blocker = write ("blocker", "x");
    // A path that exists is not enough for success: both a file as the parent and a file at the
    // very path asked for give false.
    EXPECT_FALSE (qv_util::makeFolder (blocker.getChildFile ("inside")));
    EXPECT_FALSE (qv_util::makeFolder (blocker));
}
