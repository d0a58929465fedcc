/*
 * Tests the preset file manager on real files in a temporary folder, through a subclass that
 * writes a settable text and records each read and each change of the current preset. Checks
 * compare the bytes on disk, the recorded texts and the names left in the folder, so they also
 * catch an unwanted read, a notification or a leftover temporary file. The background test waits
 * for the writer before it looks at the disk.
 */
#include <qv_plugin/qv_plugin.h>
#include <qv_util/files/BackgroundFileWrite.h>
#include <qv_util/qv_util.h>

#include <support/TempHome.h>
#include <support/TestFiles.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using qv_test::bytesOf;
using qv_test::namesBelow;

/** Writes a fixed text and records what it read and which presets it was told about. */
class RecordingPresets : public qv_plugin::PresetFileManager
{
public:
    explicit RecordingPresets (juce::File folder) : PresetFileManager (std::move (folder), ".QV", "Default") {}

    // Changed between saves so that the bytes on disk tell which save wrote them.
    juce::String contentToWrite { "content" };
    juce::StringArray textsRead;
    juce::Array<juce::File> changes;

protected:
    void presetChanged (const juce::File& file) override { changes.add (file); }
    // writeString adds the zero byte that ends a preset; readString stops at it or at the end of
    // the stream.
    void writeToStream (juce::OutputStream& stream) override { stream.writeString (contentToWrite); }
    void readFromStream (juce::InputStream& stream) override { textsRead.add (stream.readString()); }
};

// Builds the expected file bytes without writeString, so the format itself is tested: "content"
// gives 7 bytes and a zero, 8 in all.
juce::MemoryBlock textWithTerminator (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

class PresetFileManagerTest : public ::testing::Test
{
protected:
    // Declared first, because the two members below are built from it in this order. The preset
    // folder itself is not created here; tests that need it missing rely on that.
    qv_test::ScopedTempFolder temp;
    juce::File folder = temp.child ("Presets");
    RecordingPresets presets { folder };

    // Writes no closing zero byte, so presets made this way also test reading up to the end of the
    // file. It uses EXPECT because the ASSERT macros cannot be used in a function that returns a
    // value.
    juce::File write (const juce::String& relativePath, const juce::String& text)
    {
        const auto file = folder.getChildFile (relativePath);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }
};
} // namespace

TEST_F (PresetFileManagerTest, defaultPresetIsTheNamePlusExtensionInTheFolder)
{
    EXPECT_EQ (presets.getDefaultPresetFile(), folder.getChildFile ("Default.QV"));
    EXPECT_EQ (presets.getCurrentPresetFile(), juce::File());
}

TEST_F (PresetFileManagerTest, listsPresetFilesOfEverySubfolderButNoFoldersOrOtherFiles)
{
    EXPECT_TRUE (presets.getPresetFiles().isEmpty()); // no folder yet

    write ("a.QV", "a");
    write ("Voices/Deep/b.QV", "b");
    // Near misses: another extension, the default name with a wrong extension, and the preset
    // extension followed by a further one. The folder made below carries the right extension but
    // is not a file.
    write ("notes.txt", "c");
    write ("Default.tmp", "d");
    write ("a.qv.bak", "e");
    ASSERT_TRUE (folder.getChildFile ("Folder.QV").createDirectory());
    // A link back up the tree is followed once, never endlessly.
    ASSERT_EQ (symlink (folder.getFullPathName().toRawUTF8(), folder.getChildFile ("Voices/loop").getFullPathName().toRawUTF8()), 0);

    // Whether files are listed a second time through the link is left open, so those paths are
    // skipped. What matters is that the walk ends.
    juce::StringArray listed;
    for (const auto& f : presets.getPresetFiles())
        if (! f.getFullPathName().contains ("loop"))
            listed.add (f.getRelativePathFrom (folder));
    // The order of the walk is not fixed, so the names are sorted, ignoring case, before they are
    // compared.
    listed.sort (true);
    EXPECT_EQ (listed.joinIntoString ("|"), "a.QV|Voices/Deep/b.QV");
}

TEST_F (PresetFileManagerTest, loadingReadsAnExistingFileAndMakesItCurrent)
{
    const auto file = write ("Voice.QV", "hello");
    presets.loadPreset (file);
    EXPECT_EQ (presets.textsRead.joinIntoString ("|"), "hello");
    EXPECT_EQ (presets.getCurrentPresetFile(), file);
    EXPECT_EQ (presets.changes, juce::Array<juce::File> ({ file }));

    struct Case { const char* name; juce::File file; };
    // None of these can be read as a preset, each for a different reason.
    const Case nothingToRead[] = {
        { "missing file", folder.getChildFile ("Missing.QV") },
        { "folder", folder },
        { "empty path", juce::File() },
    };
    for (const auto& c : nothingToRead)
    {
        SCOPED_TRACE (c.name);
        presets.loadPreset (c.file);
        // Still the one read and the one change from the successful load above: neither the reader
        // nor the hook was called again.
        EXPECT_EQ (presets.textsRead.size(), 1);
        EXPECT_EQ (presets.changes.size(), 1);
        EXPECT_EQ (presets.getCurrentPresetFile(), file);
    }
}

TEST_F (PresetFileManagerTest, savingReplacesTheWholeFileAndNotifiesOnlyWhenAsked)
{
    // Longer than what is saved over it, so a save that did not cut the file would leave a visible
    // tail.
    const auto file = write ("Sub/Voice.QV", "a much longer text than the new preset holds");

    EXPECT_TRUE (presets.savePreset (file, false));
    EXPECT_EQ (bytesOf (file), textWithTerminator ("content")); // replaced, never appended
    // Without notification the save must leave both the hook and the current preset alone.
    EXPECT_TRUE (presets.changes.isEmpty());
    EXPECT_EQ (presets.getCurrentPresetFile(), juce::File());

    presets.contentToWrite = "second";
    EXPECT_TRUE (presets.savePreset (file, true));
    EXPECT_EQ (bytesOf (file), textWithTerminator ("second"));
    EXPECT_EQ (presets.changes, juce::Array<juce::File> ({ file }));
    EXPECT_EQ (presets.getCurrentPresetFile(), file);

    // No temporary file is left behind.
    EXPECT_EQ (namesBelow (folder), "Sub|Sub/Voice.QV");
}

TEST_F (PresetFileManagerTest, savingCreatesMissingFolders)
{
    // Nothing has been written yet, so the preset folder itself is missing as well as the two
    // below it.
    const auto file = folder.getChildFile ("New/Deeper/Voice.QV");
    EXPECT_TRUE (presets.savePreset (file, true));
    EXPECT_EQ (bytesOf (file), textWithTerminator ("content"));
}

TEST_F (PresetFileManagerTest, aSaveThatCannotWriteKeepsWhatWasThereAndSaysSo)
{
    // Declared before the logger and so destroyed after it.
    qv_test::ScopedTempHome home;
    const auto logger = qv_util::Logger::create ("preset_file_tests");
    // A plain file used as a parent folder makes the folder step fail, while a folder in the place
    // of the preset makes the replacement fail. That covers both error messages.
    const auto notAFolder = write ("plain", "a file where a folder should be");
    const auto blockedByFolder = folder.getChildFile ("Taken.QV");
    // Gives the folder content, so the end of the test can show that it survived.
    ASSERT_TRUE (blockedByFolder.getChildFile ("inside").create().wasOk());

    struct Case { const char* name; juce::File target; };
    const Case cases[] = {
        { "parent is a file", notAFolder.getChildFile ("Voice.QV") },
        { "target is a folder", blockedByFolder },
        { "empty path", juce::File() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Notification is asked for on purpose: a failed save must ignore it.
        EXPECT_FALSE (presets.savePreset (c.target, true));
        EXPECT_TRUE (presets.changes.isEmpty());
        EXPECT_EQ (presets.getCurrentPresetFile(), juce::File());
    }

    // Flushed first, so the lines logged above can be read back. The empty path is not looked for,
    // since that save is refused without logging.
    qv_util::flushLog();
    const auto log = qv_util::readLatestLogFile();
    EXPECT_TRUE (log.contains ("PresetFileManager::savePreset - could not create the preset folder "
                               + notAFolder.getFullPathName())) << log;
    EXPECT_TRUE (log.contains ("PresetFileManager::savePreset - could not write the preset, the previous file is kept: "
                               + blockedByFolder.getFullPathName())) << log;

    EXPECT_EQ (notAFolder.loadFileAsString(), "a file where a folder should be");
    EXPECT_TRUE (blockedByFolder.getChildFile ("inside").existsAsFile());
    // The exact listing also shows that the failed saves left no temporary file.
    EXPECT_EQ (namesBelow (folder), "plain|Taken.QV|Taken.QV/inside");
}

TEST_F (PresetFileManagerTest, steppingWrapsAroundTheListing)
{
    // Nothing to step through: nothing happens.
    presets.loadNextPreset();
    presets.loadPreviousPreset();
    EXPECT_TRUE (presets.textsRead.isEmpty());

    // Each file holds a different text, so the text read tells which file was loaded.
    write ("a.QV", "a");
    write ("b.QV", "b");
    write ("Sub/c.QV", "c");
    const auto files = presets.getPresetFiles(); // the walk's order, whatever it is
    ASSERT_EQ (files.size(), 3);
    // Expected texts are taken by position in the listing, which keeps the cases independent of
    // the order of the walk.
    const auto nameAt = [&] (int i) { return files[i].loadFileAsString(); };

    struct Case { const char* name; juce::File current; bool next; juce::String expected; };
    // With three files, next from index 2 gives (2 + 1) % 3 = 0, previous from 0 gives 2 and
    // previous from 2 gives 1. An absent or unlisted current preset counts as index -1.
    const Case cases[] = {
        { "next without a current preset: the first", {}, true, nameAt (0) },
        { "previous without a current preset: the last", {}, false, nameAt (2) },
        { "current not listed, next: the first", folder.getChildFile ("gone.QV"), true, nameAt (0) },
        { "next from the first", files[0], true, nameAt (1) },
        { "next from the last wraps", files[2], true, nameAt (0) },
        { "previous from the first wraps", files[0], false, nameAt (2) },
        { "previous from the last", files[2], false, nameAt (1) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new manager for each case, so no current preset is carried over from the one before.
        RecordingPresets stepper (folder);
        if (c.current != juce::File())
        {
            // A missing file cannot be made current by loading it, so that case saves it with
            // notification and then deletes it. The deletion also brings the listing back to three
            // files.
            if (c.current.existsAsFile())
                stepper.loadPreset (c.current);
            else
            {
                ASSERT_TRUE (stepper.savePreset (c.current, true)); // current, then gone
                ASSERT_TRUE (c.current.deleteFile());
            }
        }
        // Drops the text read while setting up, so only the read made by the step is compared.
        stepper.textsRead.clear();
        if (c.next)
            stepper.loadNextPreset();
        else
            stepper.loadPreviousPreset();
        EXPECT_EQ (stepper.textsRead.joinIntoString ("|"), c.expected);
    }
}

TEST_F (PresetFileManagerTest, withOnePresetBothStepsLoadItAgain)
{
    const auto only = write ("Only.QV", "only");
    presets.loadPreset (only);
    // With one file, next gives (0 + 1) % 1 = 0 and previous gives 1 - 1 = 0. The file is read
    // again each time, not skipped for being current already.
    presets.loadNextPreset();
    presets.loadPreviousPreset();
    EXPECT_EQ (presets.textsRead.joinIntoString ("|"), "only|only|only");
    EXPECT_EQ (presets.getCurrentPresetFile(), only);
}

TEST_F (PresetFileManagerTest, aSaveInTheBackgroundIsFoundAtOnceReachesTheDiskWholeAndASaveAfterItWins)
{
    const auto file = folder.getChildFile ("Default.QV"); // its folder is not there yet
    presets.contentToWrite = "first";
    presets.savePresetInBackground (file, true);
    // Checked before waiting for the writer: the preset is current as soon as the call returns.
    EXPECT_EQ (presets.getCurrentPresetFile(), file);
    EXPECT_EQ (presets.changes, juce::Array<juce::File> { file });

    // Another manager of the process finds, lists and loads it whether or not the disk has it.
    RecordingPresets other (folder);
    EXPECT_TRUE (qv_plugin::PresetFileManager::hasPreset (file));
    EXPECT_TRUE (other.getPresetFiles().contains (file));
    other.loadPreset (file);
    EXPECT_EQ (other.textsRead, juce::StringArray { "first" });
    EXPECT_EQ (other.getCurrentPresetFile(), file);

    // Only after this wait is the file certain to be on the disk, in the folder that the
    // background write had to create.
    qv_util::finishFileWritesInBackground();
    EXPECT_EQ (bytesOf (file), textWithTerminator ("first"));

    // A save made while one is on its way leaves its own bytes, not the older ones.
    presets.contentToWrite = "second";
    presets.savePresetInBackground (file, false);
    presets.contentToWrite = "third";
    ASSERT_TRUE (presets.savePreset (file, false));
    // Gives an older write that was not cancelled the chance to land, so finding "third"
    // afterwards shows that "second" did not overwrite it.
    qv_util::finishFileWritesInBackground();
    EXPECT_EQ (bytesOf (file), textWithTerminator ("third"));
    EXPECT_EQ (namesBelow (folder), "Default.QV") << "no temporary file is left";
}
