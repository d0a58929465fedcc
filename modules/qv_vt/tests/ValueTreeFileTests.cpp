/*
 * Tests how ValueTreeFile keeps a tree and a file in step: loading at construction, saving or
 * loading at a timer tick, and saving on destruction. Each test makes changes on one side or both,
 * calls tick by hand and then compares the tree with what is on disk. An own change that is still
 * pending decides the direction, so the order of change, outside write and tick matters in each
 * test.
 */
#include <qv_vt/qv_vt.h>

#include <support/TempHome.h>

#include <gtest/gtest.h>

namespace qv_vt
{
// Drives the mirror's timer by hand, so that the tests need not wait five seconds.
struct ValueTreeFileTestAccess
{
    // Runs the callback directly on the calling thread, so its effect on the tree and the file can
    // be checked as soon as tick returns.
    static void tick (ValueTreeFile& mirror) { mirror.timerCallback(); }
};
} // namespace qv_vt

namespace
{
using qv_vt::ValueTreeFileTestAccess;

// A file that cannot be opened gives an invalid tree, whose properties read as void and convert to
// 0, so a check for a nonzero number fails as it should.
juce::ValueTree readFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    return in.openedOk() ? juce::ValueTree::readFromStream (in) : juce::ValueTree();
}

void writeFile (const juce::File& file, const juce::ValueTree& tree)
{
    // juce::FileOutputStream appends to an existing file, so without the deletion the old tree
    // would stay in front and be the one read back.
    file.deleteFile();
    juce::FileOutputStream out (file);
    tree.writeToStream (out);
}

// Moves the file's time away from what the mirror stored, as a write by another program would.
void touchLater (const juce::File& file)
{
    // Ten seconds is a step that even a file system with coarse time stamps records.
    file.setLastModificationTime (file.getLastModificationTime() + juce::RelativeTime::seconds (10));
}

// The folder is declared before the file because the file's initialiser uses it. Each test creates
// its mirror as a local variable, so the mirror is destroyed while the folder and the tree still
// exist.
class ValueTreeFileTest : public ::testing::Test
{
protected:
    qv_test::ScopedTempFolder folder;
    juce::File file = folder.child ("state.tree");
    juce::ValueTree tree { "State" };
};
} // namespace

TEST_F (ValueTreeFileTest, loadsAnExistingFileAtConstructionAndSavesAChangeOnlyAtTheNextTick)
{
    juce::ValueTree stored ("State");
    stored.setProperty ("a", 1, nullptr);
    // The file has to exist before the mirror is constructed, because the first check expects the
    // value without any tick.
    writeFile (file, stored);

    qv_vt::ValueTreeFile mirror (file, tree);
    EXPECT_EQ (static_cast<int> (tree["a"]), 1);

    tree.setProperty ("a", 2, nullptr);
    tree.setProperty ("b", 3, nullptr);
    // The tree already holds 2, so reading 1 here shows that the change has not reached the disk
    // yet.
    EXPECT_EQ (static_cast<int> (readFile (file)["a"]), 1);

    // A single tick saves both changes made since construction.
    ValueTreeFileTestAccess::tick (mirror);
    const auto saved = readFile (file);
    EXPECT_EQ (static_cast<int> (saved["a"]), 2);
    EXPECT_EQ (static_cast<int> (saved["b"]), 3);
}

TEST_F (ValueTreeFileTest, loadsAChangeOnDiskWhenNoOwnChangeIsPending)
{
    qv_vt::ValueTreeFile mirror (file, tree);
    tree.setProperty ("a", 1, nullptr);
    // Saves the own change first, so that nothing is pending when the outside write arrives;
    // otherwise the mirror's own value would win.
    ValueTreeFileTestAccess::tick (mirror);

    juce::ValueTree external ("State");
    external.setProperty ("a", 5, nullptr);
    external.appendChild (juce::ValueTree ("Child"), nullptr);
    writeFile (file, external);
    touchLater (file);

    ValueTreeFileTestAccess::tick (mirror);
    EXPECT_EQ (static_cast<int> (tree["a"]), 5);
    EXPECT_TRUE (tree.getChildWithName ("Child").isValid());

    // Loading is not a change of its own: the next tick writes nothing back.
    const auto time = file.getLastModificationTime();
    // The file's time was moved ten seconds ahead above, so a write at this point would set it
    // back and show up in the comparison.
    ValueTreeFileTestAccess::tick (mirror);
    EXPECT_EQ (file.getLastModificationTime(), time);
}

TEST_F (ValueTreeFileTest, anOwnChangeWinsOverAChangeOnDiskInTheSamePeriod)
{
    qv_vt::ValueTreeFile mirror (file, tree);
    juce::ValueTree external ("State");
    external.setProperty ("a", 5, nullptr);
    writeFile (file, external);
    touchLater (file);

    // Made after the outside write but before the tick, so both sides have changed when the mirror
    // next looks.
    tree.setProperty ("a", 9, nullptr);
    ValueTreeFileTestAccess::tick (mirror);

    EXPECT_EQ (static_cast<int> (tree["a"]), 9);
    // The value 5 is gone from the disk as well: the two sides are not merged.
    EXPECT_EQ (static_cast<int> (readFile (file)["a"]), 9);
}

TEST_F (ValueTreeFileTest, aDeletedFileIsWrittenAnewOnlyAfterTheNextChange)
{
    qv_vt::ValueTreeFile mirror (file, tree);
    tree.setProperty ("a", 1, nullptr);
    ValueTreeFileTestAccess::tick (mirror);
    ASSERT_TRUE (file.deleteFile());

    // With nothing pending, a missing file is neither written again nor taken as an empty tree.
    ValueTreeFileTestAccess::tick (mirror);
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (static_cast<int> (tree["a"]), 1);

    // A new value marks the tree as changed again, which is what brings the file back.
    tree.setProperty ("a", 2, nullptr);
    ValueTreeFileTestAccess::tick (mirror);
    EXPECT_EQ (static_cast<int> (readFile (file)["a"]), 2);
}

TEST_F (ValueTreeFileTest, aFileWithoutAValidTreeLeavesTheTreeAlone)
{
    // Set before the mirror exists, so a failed load at construction would be seen if it cleared
    // the tree.
    tree.setProperty ("a", 1, nullptr);
    // Starts with an empty type name, which the stream format reads as no tree at all.
    const char noTree[] = { 0, 'x', 'y' };
    ASSERT_TRUE (file.replaceWithData (noTree, sizeof (noTree)));

    qv_vt::ValueTreeFile mirror (file, tree);
    EXPECT_EQ (static_cast<int> (tree["a"]), 1);

    ASSERT_TRUE (file.replaceWithData (noTree, 1));
    // Makes the file look changed, so that the tick tries to load it and the same rule is tested
    // on that path too.
    touchLater (file);
    ValueTreeFileTestAccess::tick (mirror);
    EXPECT_EQ (static_cast<int> (tree["a"]), 1);
    // The count shows that nothing was added beside the untouched value.
    EXPECT_EQ (tree.getNumProperties(), 1);
}

TEST_F (ValueTreeFileTest, destructionWritesAPendingChange)
{
    {
        // The inner scope destroys the mirror before the file is read. No tick runs, so the
        // destructor alone can have written the 4.
        qv_vt::ValueTreeFile mirror (file, tree);
        tree.setProperty ("a", 4, nullptr);
    }
    EXPECT_EQ (static_cast<int> (readFile (file)["a"]), 4);
}

TEST_F (ValueTreeFileTest, saveNowWritesAtOnceAndKeepsTheChangePending)
{
    qv_vt::ValueTreeFile mirror (file, tree);
    tree.setProperty ("a", 1, nullptr);
    // No tick has run at this point, so the 1 on disk comes from this call.
    mirror.saveNow();
    EXPECT_EQ (static_cast<int> (readFile (file)["a"]), 1);

    // Still pending: the tick writes again, so an outside change made meanwhile is overwritten.
    juce::ValueTree external ("State");
    external.setProperty ("a", 5, nullptr);
    writeFile (file, external);
    touchLater (file);
    // Were the change no longer pending, this tick would load the 5 instead of writing the 1.
    ValueTreeFileTestAccess::tick (mirror);
    EXPECT_EQ (static_cast<int> (readFile (file)["a"]), 1);
}
