/*
 * Runs qv_util::FileLocator, a thread that searches below a root for a folder of a given name,
 * against small trees built in a temporary folder. The fixture's locate() starts a search, pumps
 * the JUCE message loop until the callback arrives, and copies the locator's final state into the
 * fixture, because the locator itself is gone when locate() returns. The tests settle the order of
 * visits, exact name matching, the folder count and links that form a loop. The last two call the
 * locator directly, to stop a search before it looks at anything and to destroy it while it may be
 * running.
 */
#include <qv_util/qv_util.h>
#include <support/TempHome.h>

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

namespace
{
class FileLocatorTest : public ::testing::Test
{
protected:
    juce::File make (const char* relativePath) const
    {
        auto f = folder.get().getChildFile (relativePath);
        EXPECT_TRUE (f.createDirectory());
        return f;
    }

    // Runs a search to its end and returns what the callback received on the message thread.
    std::optional<std::optional<juce::File>> locate (const juce::File& root, const juce::String& name)
    {
        // Outer optional empty: the callback never came. Inner optional empty: the search ended
        // without a match. It is declared before the locator so that it outlives the callback that
        // writes to it.
        std::optional<std::optional<juce::File>> received;
        qv_util::FileLocator locator (root, name);
        locator.onResult = [&received] (std::optional<juce::File> result) { received = result; };
        locator.startThread();
        // At most 500 turns of 10 ms, so about five seconds, and the loop ends at the first
        // callback. The result is delivered through the message loop, so merely sleeping here
        // would never see it.
        for (int i = 0; i < 500 && ! received.has_value(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        // A timeout is recorded as a failure but does not stop the function; the caller then gets
        // an empty outer optional and has to check for it.
        EXPECT_TRUE (locator.isFinished());
        lastScanned = locator.getNumFoldersScanned();
        lastResult = locator.getResult();
        return received;
    }

    qv_test::ScopedTempFolder folder;
    int lastScanned = 0;
    std::optional<juce::File> lastResult;
};
} // namespace

TEST_F (FileLocatorTest, findsTheFirstMatchInDepthFirstOrder)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> folders;
        const char* root;
        const char* wanted;
        const char* expected; // relative to the temp folder; nullptr = not found
    };
    const Case cases[] = {
        { "root itself matches", { "target/inner/target" }, "target", "target", "target" },
        { "hidden folders are searched", { ".hidden/target" }, ".", "target", ".hidden/target" },
        { "letter case must match", { "a/Target" }, ".", "target", nullptr },
        { "nothing there", { "a/b", "c" }, ".", "target", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one temporary folder. Without this, "target/inner/target" from the first
        // case would still be found by the cases that expect nothing.
        folder.get().deleteRecursively();
        folder.get().createDirectory();
        for (auto* f : c.folders)
            make (f);

        // A root of "." resolves to the temporary folder itself.
        const auto root = folder.get().getChildFile (c.root);
        const auto received = locate (root, c.wanted);
        // An ASSERT, because the lines below dereference the outer optional.
        ASSERT_TRUE (received.has_value()) << "no callback";
        if (c.expected == nullptr)
        {
            EXPECT_FALSE (received->has_value());
            EXPECT_FALSE (lastResult.has_value());
        }
        else
        {
            ASSERT_TRUE (received->has_value());
            EXPECT_EQ (**received, folder.get().getChildFile (c.expected));
            EXPECT_EQ (lastResult, folder.get().getChildFile (c.expected));
        }
    }
}

TEST_F (FileLocatorTest, aDeeperMatchInAnEarlierListedBranchWins)
{
    make ("a/b/c/target");
    make ("b/target");

    // The listing order is the file system's; the branch listed first is searched whole first.
    const auto first = folder.get().findChildFiles (juce::File::findDirectories, false)[0].getFileName();
    // If "a" is listed first, the match four levels down wins over b/target, although that one is
    // only two levels down.
    const auto expected = folder.child (first == "a" ? "a/b/c/target" : "b/target");

    const auto received = locate (folder.get(), "target");
    ASSERT_TRUE (received.has_value() && received->has_value());
    EXPECT_EQ (**received, expected);
}

TEST_F (FileLocatorTest, aFileWithTheWantedNameIsNeverFound)
{
    make ("a");
    // The name fits, but this is a plain file, and the locator reports folders.
    folder.child ("a/target").replaceWithText ("a file");
    const auto received = locate (folder.get(), "target");
    ASSERT_TRUE (received.has_value());
    EXPECT_FALSE (received->has_value());
}

TEST_F (FileLocatorTest, countsEveryListedSubfolder)
{
    for (auto* f : { "a/x", "a/y", "b", "c/z" })
        make (f);
    locate (folder.get(), "nowhere");
    // The root lists a, b and c (3), a lists x and y (2), b lists nothing (0) and c lists z (1), 6
    // in all. The root itself is not counted.
    EXPECT_EQ (lastScanned, 3 + 2 + 0 + 1);
}

TEST_F (FileLocatorTest, aLinkBackUpTheTreeDoesNotMakeTheSearchEndless)
{
    make ("a/b");
    // The receiver is what the link points to and the argument is the link, so a/b/loop leads back
    // to the root. Following it would give a/b/loop/a/b/loop and so on without end.
    ASSERT_TRUE (folder.get().createSymbolicLink (folder.child ("a/b/loop"), true));
    make ("c/target");

    const auto received = locate (folder.get(), "target");
    ASSERT_TRUE (received.has_value());
    ASSERT_TRUE (received->has_value());
    // File compares paths, so the match has to be reported by its direct path and not as
    // a/b/loop/c/target.
    EXPECT_EQ (**received, folder.child ("c/target"));
}

TEST_F (FileLocatorTest, aStoppedSearchReportsNothing)
{
    make ("a/target");
    bool called = false;
    {
        qv_util::FileLocator locator (folder.get(), "target");
        locator.onResult = [&called] (std::optional<juce::File>) { called = true; };
        // Asked to exit before it looks at anything: run() on this thread, deterministic.
        locator.signalThreadShouldExit();
        locator.run();
        // A stopped search still counts as finished, yet it has no result even though a/target
        // exists.
        EXPECT_TRUE (locator.isFinished());
        EXPECT_FALSE (locator.getResult().has_value());
    }
    // The flag lives outside the block because a callback already posted could still arrive now,
    // after the locator is gone. The loop is pumped to give it that chance.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (called);
}

TEST_F (FileLocatorTest, destroyingARunningSearchStopsIt)
{
    // A wide tree without the wanted name; the locator is destroyed while it works.
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            folder.child ("d" + juce::String (i) + "/e" + juce::String (j)).createDirectory();

    bool called = false;
    {
        qv_util::FileLocator locator (folder.get(), "target");
        locator.onResult = [&called] (std::optional<juce::File>) { called = true; };
        locator.startThread();
        juce::Thread::sleep (1);
    } // must return: the destructor asks the thread to exit and waits for it
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // Both outcomes pass, since it depends on the machine whether 1 ms is enough for the 1640
    // folders. What the test needs is that the block above was left at all.
    SUCCEED() << (called ? "search ended before it was stopped" : "search was stopped");
}
