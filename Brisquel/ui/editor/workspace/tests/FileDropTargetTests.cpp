#include <Brisquel/ui/editor/workspace/FileDropTarget.h>

#include <gtest/gtest.h>

namespace
{
/** A folder with a.wav, b.wav, notes.xyz and a sub-folder "one" holding c.wav; the hooks
    count their calls and treat ".wav" as the only audio type. */
struct DropFixture : ::testing::Test
{
    juce::TemporaryFile tempFolder;
    juce::File root, a, b, other, one, emptyFolder;
    bq2::editor::FileDropTarget target;
    juce::StringArray hints, batches;
    juce::Array<juce::File> opened;
    int collects = 0;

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
        one.createDirectory();
        one.getChildFile ("c.wav").replaceWithText ("x");
        emptyFolder.createDirectory();
        installHooks();
    }
    void TearDown() override { root.deleteRecursively(); }

    void installHooks()
    {
        bq2::editor::FileDropTarget::Hooks hooks;
        hooks.isAudioFile = [] (const juce::File& f) { return f.hasFileExtension ("wav"); };
        hooks.openFile = [this] (const juce::File& f) { opened.add (f); };
        hooks.showHint = [this] (const juce::String& t) { hints.add (t); };
        hooks.collectAudioFiles = [this] (const juce::StringArray& paths)
        {
            ++collects;
            juce::Array<juce::File> found;
            for (const auto& p : paths)
            {
                const juce::File f (p);
                if (f.isDirectory())
                    found.addArray (f.findChildFiles (juce::File::findFiles, true, "*.wav"));
                else if (f.hasFileExtension ("wav"))
                    found.add (f);
            }
            return found;
        };
        hooks.openBatch = [this] (const juce::StringArray& paths) { batches.addArray (paths); };
        target.setHooks (hooks);
        EXPECT_FALSE (hooks.openFile) << "the hooks are taken over";
    }
};

struct DropCase
{
    const char* name;
    std::vector<std::string> files; // names under the root
    bool accepted;
    const char* hint;
    const char* opens; // file opened alone, or ""
    bool batch;
};

TEST_F (DropFixture, decidesBetweenOpeningABatchAndNothing)
{
    const DropCase cases[] = {
        { "one wav", { "a.wav" }, true, "a.wav", "a.wav", false },
        { "unknown extension", { "notes.xyz" }, false, "", "", false },
        { "two wavs", { "a.wav", "b.wav" }, true, "Process 2 files", "", true },
        { "folder with one wav", { "one" }, true, "Process 1 file", "", true },
        { "folder without audio", { "empty" }, false, "", "", false },
        { "wav then other file", { "a.wav", "notes.xyz" }, true, "a.wav", "a.wav", false },
        { "other file then wav", { "notes.xyz", "a.wav" }, false, "", "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        installHooks();
        hints.clear();
        opened.clear();
        batches.clear();

        juce::StringArray paths;
        for (const auto& n : c.files)
            paths.add (root.getChildFile (n).getFullPathName());

        EXPECT_EQ (target.isInterestedInFileDrag (paths), c.accepted);
        target.fileDragEnter (paths, 0, 0);
        EXPECT_EQ (target.getHint(), juce::String (c.hint));
        target.filesDropped (paths, 0, 0);
        EXPECT_EQ (target.getHint(), "");

        if (*c.opens != 0)
        {
            ASSERT_EQ (opened.size(), 1);
            EXPECT_EQ (opened[0], root.getChildFile (c.opens));
        }
        else
            EXPECT_TRUE (opened.isEmpty());
        // A batch gets the paths as dropped, not the files found in them.
        EXPECT_EQ (batches, c.batch ? paths : juce::StringArray());
    }
}

TEST_F (DropFixture, aHoveringDragCollectsOnceUntilDroppedOrNewHooks)
{
    const juce::StringArray paths { a.getFullPathName(), b.getFullPathName() };
    target.fileDragEnter (paths, 0, 0);
    target.isInterestedInFileDrag (paths);
    target.fileDragExit (paths);
    EXPECT_EQ (target.getHint(), "");
    target.fileDragEnter (paths, 1, 1);
    EXPECT_EQ (collects, 1);
    EXPECT_EQ (hints, juce::StringArray ({ "Process 2 files", "", "Process 2 files" })) << "an equal hint is not shown twice";

    target.filesDropped (paths, 1, 1);
    target.isInterestedInFileDrag (paths);
    EXPECT_EQ (collects, 2) << "a drop forgets the collected files";
    installHooks();
    target.isInterestedInFileDrag (paths);
    EXPECT_EQ (collects, 3);
}

TEST (FileDropTargetWithoutHooks, acceptsNothingAndShowsNoHint)
{
    bq2::editor::FileDropTarget target;
    const juce::StringArray paths { juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName(), "/x/a.wav" };
    EXPECT_FALSE (target.isInterestedInFileDrag (paths));
    target.fileDragEnter (paths, 0, 0);
    EXPECT_EQ (target.getHint(), "");
    target.filesDropped (paths, 0, 0);
}
} // namespace
