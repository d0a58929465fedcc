/*
 * Drives a drop target through drags and drops over a real temporary folder and checks what its
 * hooks were told to do. The fixture's hooks record hints, opened files, batches and problems,
 * while the collecting hook does the actual file search and can be held open by flags. Tests call
 * the drag methods directly on the message thread, then pump the message loop so that results of
 * folder searches can arrive. The flags and the counter are atomic because a held search reads and
 * writes them from another thread. One test outside the fixture covers a target that was given no
 * hooks.
 */
#include <Brisquel/ui/editor/workspace/FileDropTarget.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
/** Runs the message loop until `done` holds or five seconds pass. */
template <typename Predicate>
bool settleUntil (Predicate done)
{
    // `done` is asked before each 10 ms slice, so a condition that already holds costs no wait.
    // The message loop has to run in between because search results reach the test through it.
    for (int i = 0; i < 500 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // Asked once more, so a condition met during the last slice still counts.
    return done();
}

/** A folder with a.wav, b.wav, empty.wav (no bytes), notes.xyz and the sub-folders "one"
    holding c.wav and "empty"; the hooks count their calls and treat ".wav" as the only
    audio type. A search can be held at its start until `release` is set. */
struct DropFixture : ::testing::Test
{
    juce::TemporaryFile tempFolder;
    juce::File root, a, b, other, one, emptyFolder;
    // Held by pointer so that a test can destroy the target while a search is still running.
    std::unique_ptr<bq2::editor::FileDropTarget> target = std::make_unique<bq2::editor::FileDropTarget>();
    juce::StringArray hints, batches, problems;
    juce::Array<juce::File> opened;
    std::atomic<int> collects { 0 };
    std::atomic<bool> holdSearches { false }, release { false }, sawCancel { false }, searchedOnMessageThread { false };

    void SetUp() override
    {
        root = tempFolder.getFile();
        root.createDirectory();
        a = root.getChildFile ("a.wav");
        b = root.getChildFile ("b.wav");
        other = root.getChildFile ("notes.xyz");
        one = root.getChildFile ("one");
        emptyFolder = root.getChildFile ("empty");
        for (auto f : { a, b, other })
            f.replaceWithText ("x");
        root.getChildFile ("empty.wav").create();
        one.createDirectory();
        one.getChildFile ("c.wav").replaceWithText ("x");
        emptyFolder.createDirectory();
        installHooks();
    }
    void TearDown() override
    {
        // The order matters: a held search is let go first, then the target is destroyed while the
        // fixture members its hooks point to still exist, and the folder is deleted last. `target`
        // may already be null here, which `reset` accepts.
        release = true;
        target.reset();
        root.deleteRecursively();
    }

    // Gives the target a fresh set of hooks that write into this fixture. Tests also call it
    // midway, because new hooks make the target forget collected files and pending drops; the
    // fixture's own records and `collects` stay as they were.
    void installHooks()
    {
        bq2::editor::FileDropTarget::Hooks hooks;
        hooks.isAudioFile = [] (const juce::File& f) { return f.hasFileExtension ("wav"); };
        hooks.openFile = [this] (const juce::File& f) { opened.add (f); };
        hooks.showHint = [this] (const juce::String& t) { hints.add (t); };
        hooks.collectAudioFiles = [this] (const juce::StringArray& paths, const std::atomic<bool>& cancelled)
        {
            // Counted before the hold below, so a test that sees the number rise knows the search
            // is inside this hook and still waiting.
            ++collects;
            // Noted only while searches are held: a drag of plain files is collected directly on
            // the message thread, as the hovering test shows by reading `collects` without pumping
            // the loop.
            if (juce::MessageManager::getInstance()->isThisTheMessageThread() && holdSearches)
                searchedOnMessageThread = true;
            // Ends on `release` or on the target's own cancel flag. A held search on the message
            // thread would never end, since that is the thread on which the tests set `release`.
            while (holdSearches && ! release && ! cancelled)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            // The search carries on after a cancel and still returns its files, so the tests that
            // expect no batch depend on the target discarding that result.
            if (cancelled)
                sawCancel = true;

            juce::Array<juce::File> found;
            for (const auto& p : paths)
            {
                const juce::File f (p);
                // Folders are searched with their sub-folders. A plain path is taken by its
                // extension alone, so "gone.wav" is returned although no such file exists.
                if (f.isDirectory())
                    found.addArray (f.findChildFiles (juce::File::findFiles, true, "*.wav"));
                else if (f.hasFileExtension ("wav"))
                    found.add (f);
            }
            return found;
        };
        hooks.openBatch = [this] (const juce::StringArray& paths) { batches.addArray (paths); };
        hooks.showProblem = [this] (const juce::String& text) { problems.add (text); };
        target->setHooks (hooks);
        EXPECT_FALSE (hooks.openFile) << "the hooks are taken over";
    }

    // Turns names into full paths under the root without checking them, which lets a case name a
    // missing file.
    juce::StringArray pathsOf (const std::vector<std::string>& names) const
    {
        juce::StringArray paths;
        for (const auto& n : names)
            paths.add (root.getChildFile (n).getFullPathName());
        return paths;
    }
};

// One row of the decision table. In each row at most one of `opens`, `batch` and `problem` is set,
// and a refused drag has none of them.
struct DropCase
{
    const char* name;
    std::vector<std::string> files; // names under the root
    bool accepted;
    const char* hint;  // once any folder search has ended
    const char* opens; // file opened alone, or ""
    bool batch;
    const char* problem; // start of the message a drop gives, or ""
};

// Sends every row through the same target: enter, wait, query, drop. The two mixed rows show that
// order counts: "a.wav" before "notes.xyz" opens the wav, while the reverse order is refused even
// though it holds the same files.
TEST_F (DropFixture, decidesBetweenOpeningABatchAndNothing)
{
    const DropCase cases[] = {
        { "one wav", { "a.wav" }, true, "a.wav", "a.wav", false, "" },
        { "unknown extension", { "notes.xyz" }, false, "", "", false, "" },
        { "empty wav", { "empty.wav" }, true, "empty.wav", "", false, "empty.wav could not be read" },
        { "missing wav", { "gone.wav" }, true, "gone.wav", "", false, "gone.wav could not be read" },
        { "two wavs", { "a.wav", "b.wav" }, true, "Process 2 files", "", true, "" },
        { "folder with one wav", { "one" }, true, "Process 1 file", "", true, "" },
        { "folder without audio", { "empty" }, false, "", "", false, "" },
        { "wav then other file", { "a.wav", "notes.xyz" }, true, "a.wav", "a.wav", false, "" },
        { "other file then wav", { "notes.xyz", "a.wav" }, false, "", "", false, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Clears what the target remembers from the row before; the lists below are the fixture's
        // side of the same reset.
        installHooks();
        hints.clear();
        opened.clear();
        batches.clear();
        problems.clear();

        const auto paths = pathsOf (c.files);
        target->fileDragEnter (paths, 0, 0);
        // A folder is accepted provisionally while its search runs, so asking earlier would get
        // true for the folder without audio. Rows without a search pass straight through.
        ASSERT_TRUE (settleUntil ([&] { return ! target->isSearching(); }));
        EXPECT_EQ (target->isInterestedInFileDrag (paths), c.accepted);
        EXPECT_EQ (target->getHint(), juce::String (c.hint));
        target->filesDropped (paths, 0, 0);
        EXPECT_EQ (target->getHint(), "");

        // Looks at the first character, so "" means that no single file may be opened.
        if (*c.opens != 0)
        {
            ASSERT_EQ (opened.size(), 1);
            EXPECT_EQ (opened[0], root.getChildFile (c.opens));
        }
        else
            EXPECT_TRUE (opened.isEmpty());
        // A batch gets the paths as dropped, not the files found in them.
        EXPECT_EQ (batches, c.batch ? paths : juce::StringArray());
        if (*c.problem != 0)
        {
            ASSERT_EQ (problems.size(), 1);
            EXPECT_TRUE (problems[0].startsWith (c.problem)) << problems[0];
        }
        else
            EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("|");
    }
}

// Follows `collects` through a drag that leaves and comes back. Entering, querying, leaving and
// entering again at another position cost one collection, so the result outlives the exit and does
// not depend on the mouse position.
TEST_F (DropFixture, aHoveringDragCollectsOnceUntilDroppedOrNewHooks)
{
    const juce::StringArray paths { a.getFullPathName(), b.getFullPathName() };
    target->fileDragEnter (paths, 0, 0);
    target->isInterestedInFileDrag (paths);
    target->fileDragExit (paths);
    EXPECT_EQ (target->getHint(), "");
    target->fileDragEnter (paths, 1, 1);
    EXPECT_EQ (collects, 1);
    // The first entry comes from the enter, the empty one from the exit and the last from the
    // second enter; the query between them added nothing.
    EXPECT_EQ (hints, juce::StringArray ({ "Process 2 files", "", "Process 2 files" })) << "an equal hint is not shown twice";

    target->filesDropped (paths, 1, 1);
    target->isInterestedInFileDrag (paths);
    // The drop and the query after it add one collection between them, so the drop itself used the
    // files already found.
    EXPECT_EQ (collects, 2) << "a drop forgets the collected files";
    installHooks();
    target->isInterestedInFileDrag (paths);
    EXPECT_EQ (collects, 3);
}

TEST_F (DropFixture, aFolderIsSearchedAwayFromTheMessageThreadAndADropWaitsForTheResult)
{
    // Set before the first query, because that query already starts the search.
    holdSearches = true;
    const auto paths = pathsOf ({ "one", "a.wav" });

    EXPECT_TRUE (target->isInterestedInFileDrag (paths)) << "accepted while the search runs";
    target->fileDragEnter (paths, 0, 0);
    EXPECT_EQ (target->getHint(), juce::String::fromUTF8 ("Searching…"));
    target->filesDropped (paths, 0, 0);
    EXPECT_TRUE (target->isSearching());
    // Pumps the loop for 100 ms so that a decision taken too early would have the chance to show
    // up in `batches`.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100); // nothing is decided yet
    EXPECT_TRUE (batches.isEmpty());

    release = true;
    ASSERT_TRUE (settleUntil ([&] { return ! batches.isEmpty(); }));
    EXPECT_EQ (batches, paths);
    EXPECT_FALSE (searchedOnMessageThread);
    // Query, enter and drop shared a single search.
    EXPECT_EQ (collects, 1);
    // Two entries joined by "|": the searching hint and the empty one set by the drop. A count
    // shown after the search would add a third.
    EXPECT_EQ (hints.joinIntoString ("|"), juce::String::fromUTF8 ("Searching…|")) << "a dropped drag shows no count afterwards";

    // A folder dropped before its search ends, whose audio is gone by then, says so and
    // opens nothing.
    release = false;
    const auto brief = root.getChildFile ("brief");
    brief.createDirectory();
    brief.getChildFile ("d.wav").replaceWithText ("x");
    const juce::StringArray briefPaths { brief.getFullPathName() };
    EXPECT_TRUE (target->isInterestedInFileDrag (briefPaths));
    target->fileDragEnter (briefPaths, 0, 0);
    target->filesDropped (briefPaths, 0, 0);
    // The hook lists the folder only after its hold, so deleting the file before `release` is set
    // makes sure that the search finds nothing.
    brief.getChildFile ("d.wav").deleteFile();
    release = true;
    ASSERT_TRUE (settleUntil ([&] { return ! problems.isEmpty(); }));
    EXPECT_EQ (problems[0], "No audio files that Brisquel can open were found in what you dropped.");
    // Still the paths of the first drop, so the second one added no batch.
    EXPECT_EQ (batches, paths);
    EXPECT_TRUE (opened.isEmpty());

    // A drag that is still hovering when its search ends shows the count.
    holdSearches = false;
    // "one" contributes c.wav and b.wav counts itself, which makes the 2 in the hint.
    target->fileDragEnter (pathsOf ({ "one", "b.wav" }), 0, 0);
    ASSERT_TRUE (settleUntil ([&] { return ! target->isSearching(); }));
    EXPECT_EQ (target->getHint(), "Process 2 files");
}

// Covers both ways of abandoning a dropped folder. `release` stays false throughout, so a held
// search can leave its loop only through the cancel flag.
TEST_F (DropFixture, aSearchEndsWithoutEffectWhenTheTargetOrItsHooksGoAway)
{
    holdSearches = true;
    const auto paths = pathsOf ({ "one" });

    target->fileDragEnter (paths, 0, 0);
    target->filesDropped (paths, 0, 0);
    // Waits until the search is inside the hook; cancelled any earlier, it might never set
    // `sawCancel`.
    ASSERT_TRUE (settleUntil ([&] { return collects == 1; }));
    installHooks(); // new hooks: the dropped folder is forgotten
    ASSERT_TRUE (settleUntil ([&] { return sawCancel.load(); }));

    // Cleared so that the second half cannot pass on the first half's cancel.
    sawCancel = false;
    target->fileDragEnter (paths, 0, 0);
    target->filesDropped (paths, 0, 0);
    ASSERT_TRUE (settleUntil ([&] { return collects == 2; }));
    target.reset();
    // Read without pumping the loop: destroying the target must not return before the running
    // search has seen the cancel, since the hook uses this fixture.
    EXPECT_TRUE (sawCancel) << "the search was told to stop before the target went";
    // Delivers any message the ended search left behind, which must not open or report anything
    // now that its target is gone.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_TRUE (batches.isEmpty());
    EXPECT_TRUE (problems.isEmpty());
}

TEST (FileDropTargetWithoutHooks, acceptsNothingAndShowsNoHint)
{
    bq2::editor::FileDropTarget target;
    // One existing folder and one audio path, so both the searching and the direct route are tried
    // without hooks.
    const juce::StringArray paths { juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName(), "/x/a.wav" };
    EXPECT_FALSE (target.isInterestedInFileDrag (paths));
    target.fileDragEnter (paths, 0, 0);
    EXPECT_EQ (target.getHint(), "");
    // Nothing to compare afterwards; the drop just has to return with no hook to call.
    target.filesDropped (paths, 0, 0);
}
} // namespace
