/*
 * Tests the batch dialog, its rows and row list, the preset listing and the model behind them.
 * Many tests run the dialog on Scripted, whose callbacks read plain fields: a test changes a
 * field, then calls refresh() or show() to make the dialog look again. The others drive a real
 * BatchRunner, which reports to the dialog through onChanged, with CopyJob in place of the
 * analysis. States that would pass too quickly to check are held by atomic flags until the test
 * lets go, and waits have a time limit, so a hang becomes a failure.
 */
#include <Brisquel/settings/ApplicationSettings.h>
#include "DialogStage.h"

#include <Brisquel/ui/dialogs/batch/BatchDialog.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/motion/Animator.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/base/MotionRoot.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <gmock/gmock.h>
#include <support/GuiTestWindow.h>
#include <support/TempHome.h>
#include <support/TestAudio.h>
#include <support/TestEnvironment.h>

using namespace bq2::dialogs;
using batch::BatchFile;

namespace
{
/** Copies a readable input to its output, reporting analysis and writing steps; an input
    that cannot be read fails as unusable. The real job analyses; this one stands in for it. */
class CopyJob : public batch::BatchFileJob
{
public:
    // The reader only answers whether one of JUCE's basic formats can open the file; the bytes are
    // then copied unchanged. The third argument is not used.
    void start (const juce::File& input, const juce::File& output, const juce::File&, Callbacks callbacks) override
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input));
        if (reader == nullptr)
        {
            // Posted and not called directly, so that done never runs inside start(), while the
            // caller is still in the middle of starting the job. The callbacks are captured by
            // value because start() has returned by the time the message is handled.
            juce::MessageManager::callAsync ([callbacks] { callbacks.done (batch::jobInputUnusable); });
            return;
        }
        // The copy is made at once and only its report is delayed, so the output can already exist
        // while the row still counts as running.
        const bool copied = input.copyFileTo (output);
        // A little while per file, and no end while held, so that a test can drop files into a run.
        finishLater (callbacks, copied);
    }

    // Static because the runner creates its jobs through a factory and a test has no job object to
    // reach. The flag is shared by all jobs in the process, so a test that sets it must clear it
    // again.
    static inline std::atomic<bool> held { false };

private:
    // Works on its own copies and touches no member of the job, so a delayed call does not need
    // the job object to exist.
    static void finishLater (Callbacks callbacks, bool copied)
    {
        juce::Timer::callAfterDelay (200,
                                     [callbacks, copied]
                                     {
                                         // Sets another 200 ms timer where a loop would block the
                                         // message thread, which the test needs for its drops and
                                         // refreshes. After held is cleared, the job ends at the
                                         // next timer call.
                                         if (held)
                                             return finishLater (callbacks, copied);
                                         callbacks.progress (0.5, false);
                                         callbacks.progress (1.0, true);
                                         callbacks.done (copied ? batch::jobWritten : batch::jobOutputNotWritten);
                                     });
    }
};

class BatchWindow : public test::DialogWindowTest<1000, 680>
{
protected:
    // Files go to the "in" folder of the test's home, so a test can add the whole folder at once.
    // The check is EXPECT_TRUE because the ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    juce::File wav (const juce::String& name, double seconds = 0.5)
    {
        const auto file = home().getChildFile ("in").getChildFile (name);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (qv_test::audio::writeWav (file, qv_test::audio::sine (44100.0, seconds, 220.0), 44100.0, 16));
        return file;
    }
};

// Builds a row without touching the disk; the paths need not exist. The default length of 205
// seconds is what the row tests expect to read as "3:25", since 3 * 60 + 25 = 205.
BatchFile row (const char* name, int state, double progress = 0.0, double duration = 205.0)
{
    BatchFile f;
    f.input = juce::File ("/recordings").getChildFile (name);
    f.state = state;
    f.progress = progress;
    f.duration = duration;
    // Only a finished row names an output: "a.wav" loses its extension and becomes "a
    // Brisquel.wav".
    if (state == BatchFile::done)
        f.output = juce::File ("/recordings").getChildFile (juce::String (name).upToLastOccurrenceOf (".", false, false) + " Brisquel.wav");
    return f;
}

/** A model over rows the test sets; presets Default and "voice". */
struct Scripted
{
    std::vector<BatchFile> rows;
    bool running = false, editorFile = false;
    juce::File remembered;
    std::vector<BatchChoice> starts;
    // The order matters to the tests: index 0 is Default and index 1 is "voice".
    std::vector<BatchPreset> presets { { "Default", juce::File ("/p/Default.QV") }, { "voice", juce::File ("/p/voice.QV") } };

    // The callbacks capture this, so the Scripted must stay where it is and outlive the dialog;
    // the tests declare it first. Rows and presets are returned as copies, so a changed field
    // shows once the dialog asks again.
    BatchModel model()
    {
        BatchModel m;
        m.getFiles = [this] { return rows; };
        m.isRunning = [this] { return running; };
        // Nothing can be removed during a run, and a finished row not at all. The index is used
        // unchecked and must belong to an existing row.
        m.canRemove = [this] (int i) { return ! running && rows[(size_t) i].state != BatchFile::done; };
        m.hasEditorFile = [this] { return editorFile; };
        m.getPresets = [this] { return presets; };
        m.getRememberedFolder = [this] { return remembered; };
        // Records the choice and accepts it but leaves running as it was, so a test can inspect
        // what was asked for without a run beginning.
        m.start = [this] (const BatchChoice& c)
        {
            starts.push_back (c);
            return true;
        };
        return m;
    }
};
/** Whether a note of the settings column is drawn in the error colour ("Add a text, or save to
    a folder."). */
bool showsOutputError (const BatchDialog::Content& content)
{
    // Checks the colour of the laid-out text and not its words, so the answer does not depend on
    // the wording or on where the lines break.
    for (const auto& [layout, r] : content.notes)
        for (const auto& line : layout)
            for (const auto* run : line.runs)
                if (run->colour == juce::Colour (0xffef8371))
                    return true;
    return false;
}
} // namespace

TEST_F (BatchWindow, theProcessLabelAndSummaryFollowTheRows)
{
    using S = BatchFile::State;
    // A null label skips the checks of the process button, as in the running case, where the stop
    // button is expected. There the rows are done, failed and analysing, so the current one is the
    // third of five: a failed row counts as dealt with. In "one more added" only the pending row
    // is left, hence "Process 1 more".
    const struct
    {
        const char* name;
        std::vector<BatchFile> rows;
        bool running;
        const char* label;
        const char* summary;
    } cases[] = {
        { "no rows", {}, false, "Process files", "Add files to process them" },
        { "three waiting", { row ("a.wav", S::pending), row ("b.wav", S::pending), row ("c.wav", S::pending) }, false,
          "Process 3 files", "3 files" },
        { "one waiting", { row ("a.wav", S::pending) }, false, "Process 1 file", "1 file" },
        { "after a run", { row ("a.wav", S::done), row ("b.wav", S::inputFailed), row ("c.wav", S::done) }, false,
          "All done", "2 done, 1 could not be read" },
        { "one more added",
          { row ("a.wav", S::done), row ("b.wav", S::inputFailed), row ("c.wav", S::done), row ("d.wav", S::pending) },
          false, "Process 1 more", "2 done, 1 could not be read, 1 left" },
        { "third of five",
          { row ("a.wav", S::done), row ("b.wav", S::failed), row ("c.wav", S::analysing, 0.3), row ("d.wav", S::pending),
            row ("e.wav", S::pending) },
          true, nullptr, "File 3 of 5" },
    };
    for (const auto& c : cases)
    {
        Scripted s;
        s.rows = c.rows;
        s.running = c.running;
        BatchDialog dialog (s.model());
        if (c.label != nullptr)
        {
            EXPECT_EQ (dialog.processLabel(), c.label) << c.name;
            // The expected state follows from the label and the row count: "Process files" begins
            // the right way but has no rows, so the button is off; "All done" is off although
            // there are rows; "Process 1 more" is on.
            EXPECT_EQ (dialog.getContent().processButton.isEnabled(), juce::String (c.label).startsWith ("Process ") && c.rows.size() > 0) << c.name;
        }
        EXPECT_EQ (dialog.summaryText(), c.summary) << c.name;
        EXPECT_EQ (dialog.getContent().stopButton.isVisible(), c.running) << c.name;
    }
}

TEST_F (BatchWindow, outputSettingsThatCouldOverwriteOriginalsKeepTheRunFromStarting)
{
    Scripted s;
    s.rows = { row ("a.wav", BatchFile::pending) };
    BatchDialog dialog (s.model());
    dialog.show (root);
    auto& content = dialog.getContent();
    EXPECT_EQ (dialog.getSettingsSource(), 1) << "no editor file: a preset";
    EXPECT_TRUE (content.processButton.isEnabled());

    EXPECT_FALSE (showsOutputError (content));
    // Spaces alone count as no suffix. Without one, an output beside its input would get the
    // input's own name.
    dialog.setSuffix ("   ");
    EXPECT_FALSE (dialog.canStart());
    EXPECT_FALSE (content.processButton.isEnabled());
    EXPECT_TRUE (showsOutputError (content)) << "the originals would be overwritten";
    save ("batch_suffix_needed.png");
    // The suffix is put back before the mode changes, so that the missing folder is the only thing
    // left to prevent a start.
    dialog.setSuffix (" Brisquel");
    dialog.setSaveMode (1);
    EXPECT_FALSE (content.processButton.isEnabled()) << "folder mode without a folder";
    EXPECT_TRUE (content.chooseFolderButton.isVisible());
    // The folder is still to be chosen; the text is there, so nothing asks for one.
    EXPECT_FALSE (showsOutputError (content));
    save ("batch_folder_not_chosen.png");
    dialog.setOutputFolder (home());
    EXPECT_TRUE (content.processButton.isEnabled());
    EXPECT_TRUE (dialog.start());
    // Must hold before starts[0] is read below, so it ends the test on failure.
    ASSERT_EQ (s.starts.size(), 1u);
    EXPECT_EQ (s.starts[0].presetFile, juce::File ("/p/Default.QV"));
    EXPECT_EQ (s.starts[0].outputFolder, home());

    // A second dialog is needed because the first model remembered no folder. Switching to folder
    // mode is enough to fill it in; the dialog is not even shown.
    Scripted r;
    r.remembered = home().getChildFile ("remembered");
    BatchDialog other (r.model());
    other.setSaveMode (1);
    EXPECT_EQ (other.getOutputFolder(), r.remembered) << "the remembered folder is filled in";
}

TEST_F (BatchWindow, editorSettingsNeedAnEditorFileAndADeletedPresetFallsBackToDefault)
{
    Scripted s;
    s.rows = { row ("a.wav", BatchFile::pending) };
    BatchDialog dialog (s.model());
    // Source 0 is the editor's settings and 1 a preset. With no editor file the request for 0 has
    // no effect yet, and its entry in the strip is disabled.
    dialog.setSettingsSource (0);
    EXPECT_EQ (dialog.getSettingsSource(), 1);
    EXPECT_FALSE (dialog.getContent().sourceStrip.getItems()[0].enabled);

    s.editorFile = true;
    dialog.refresh();
    EXPECT_EQ (dialog.getSettingsSource(), 0) << "until the user picks, the dialog follows the editor";
    // Picks the preset source and "voice", then lets the editor file go and come back. A dialog
    // that still followed the editor would return to source 0 at the last refresh.
    dialog.setSettingsSource (1);
    dialog.choosePreset (1);
    s.editorFile = false;
    dialog.refresh();
    s.editorFile = true;
    dialog.refresh();
    EXPECT_EQ (dialog.getSettingsSource(), 1) << "a picked source stays";
    EXPECT_EQ (dialog.getPresetIndex(), 1);
    EXPECT_TRUE (dialog.getContent().presetSelect.isVisible());

    s.presets.pop_back(); // "voice" deleted from disk
    // There is no refresh() after the preset is gone: show() itself has to read the list again.
    // Index 1 no longer exists in a list of one, so the choice falls back to 0.
    dialog.show (root);
    EXPECT_EQ (dialog.getPresetIndex(), 0);
    EXPECT_EQ (dialog.getContent().presetSelect.getSelectedText(), "Default");
    // An index beyond the list leaves a valid choice in place, here 0 of a single preset.
    dialog.choosePreset (5);
    EXPECT_EQ (dialog.getPresetIndex(), 0);
}

TEST_F (BatchWindow, exampleNamesAreLegalAndLongFoldersAreShortenedInTheMiddle)
{
    const auto font = bq2::theme::font (12.0f, 400);
    const juce::String path = "/home/someone/Recordings/2026/Interviews/Long series name/Episode twelve/Processed";
    const auto shortened = ellipsizeMiddle (path, font, 160.0f);
    // The bytes are the UTF-8 form of the ellipsis character, so one character replaces the middle
    // and both ends of the path stay readable.
    EXPECT_TRUE (shortened.contains (juce::String::fromUTF8 ("\xe2\x80\xa6")));
    EXPECT_TRUE (shortened.startsWith ("/home"));
    EXPECT_TRUE (shortened.endsWith ("essed"));
    EXPECT_LE (bq2::theme::textWidth (font, shortened), 160.0f);
    // A text that fits comes back unchanged. At a limit of one pixel no part of the path fits and
    // the ellipsis is returned alone, so the result is never empty here.
    EXPECT_EQ (ellipsizeMiddle ("short", font, 160.0f), "short");
    EXPECT_EQ (ellipsizeMiddle (path, font, 1.0f), juce::String::fromUTF8 ("\xe2\x80\xa6"));

    Scripted s;
    BatchDialog empty (s.model());
    EXPECT_EQ (empty.exampleOutputName(), "ch01_intro Brisquel.wav");
    // The colon and the question mark are dropped from the name, then the extension, and the
    // suffix is added: "take:1?.wav" gives "take1 Brisquel.wav". With no rows, as above, a fixed
    // sample name is used.
    s.rows = { row ("take:1?.wav", BatchFile::pending) };
    BatchDialog withRow (s.model());
    EXPECT_EQ (withRow.exampleOutputName(), "take1 Brisquel.wav");
}

TEST_F (BatchWindow, rowsShowTheirStateAndOnlyTheButtonsThatApply)
{
    using S = BatchFile::State;
    // The same pending row reads as its length before a run and as "Waiting" during one. A length
    // of -1 stands for unknown and gives an empty status, not a time. The reveal button belongs to
    // the done row alone, the only one here with an output.
    const struct
    {
        BatchFile file;
        bool running;
        const char* status;
        bool reveal;
    } cases[] = {
        { row ("a.wav", S::pending), false, "3:25", false },
        { row ("a.wav", S::pending), true, "Waiting", false },
        { row ("a.wav", S::pending, 0.0, -1.0), false, "", false },
        { row ("a.wav", S::writing, 1.0), true, "Writing", false },
        { row ("a.wav", S::done), false, "Done", true },
        { row ("a.wav", S::inputFailed), false, "Could not read", false },
        { row ("a.wav", S::outputFailed), false, "Could not write", false },
        { row ("a.wav", S::failed), false, "Analysis failed", false },
    };
    // Each case on a new row, and all of them one after another on one row, as a refresh
    // reuses rows: a row that differs from the last only in its length or the run must follow.
    BatchRow reused;
    reused.setSize (500, 38);
    for (const auto& c : cases)
    {
        BatchRow fresh;
        fresh.setSize (500, 38);
        for (auto* r : { &fresh, &reused })
        {
            // The third argument says whether the row may be removed, by the same rule as
            // canRemove in Scripted; the row shows its button accordingly.
            r->setRow (c.file, c.running, c.file.state != S::done && ! c.running);
            EXPECT_EQ (r->getStatus(), c.status) << c.status;
            EXPECT_EQ (r->getRevealButton().isVisible(), c.reveal) << c.status;
            EXPECT_EQ (r->getRemoveButton().isVisible(), c.file.state != S::done && ! c.running) << c.status;
        }
    }
    EXPECT_EQ (BatchRow::statusText (row ("a.wav", S::analysing, 0.42), true),
               bq2::text::format (bq2::text::TextId::batchStatusAnalysing, { { "percent", "42 %" } }));

    // The progress line fills 42 % of its track.
    BatchRow analysing;
    analysing.setSize (500, 38);
    analysing.setRow (row ("a.wav", S::analysing, 0.42), true, false);
    const auto image = analysing.createComponentSnapshot (analysing.getLocalBounds());
    // The line lies near the bottom of the 38 pixel row, and its track is 480 wide from x = 10. At
    // 42 % the filled part ends near x = 211. The samples are taken at 40 % (x = 202) and 44 % (x
    // = 221), far enough from that edge not to hit a blended pixel.
    const int y = 38 - 3;
    EXPECT_EQ (image.getPixelAt (10 + (int) (480 * 0.40), y), bq2::theme::Palette::accent);
    EXPECT_EQ (image.getPixelAt (10 + (int) (480 * 0.44), y), juce::Colour (0xff302f2c));
    EXPECT_EQ (BatchRow::dotColour (S::done), juce::Colour (0xff8fd19e));
    EXPECT_EQ (BatchRow::dotColour (S::failed), juce::Colour (0xffef8371));

    BatchRow renamed;
    // A done row from row() already has the output "a Brisquel.wav"; that is the name the tooltip
    // must contain.
    auto file = row ("a.wav", S::done);
    file.renamed = true;
    renamed.setRow (file, false, false);
    EXPECT_TRUE (renamed.getTooltip().contains ("a Brisquel.wav")) << "the row says why the name differs";
}

TEST_F (BatchWindow, theRowPoolOnlyGrowsAndTheDropHintSitsBelowTheRows)
{
    RowList list;
    list.setSize (400, 300);
    std::vector<BatchFile> files { row ("a.wav", 0), row ("b.wav", 0), row ("c.wav", 0) };
    list.update (files, false, [] (int) { return true; });
    // Removing the middle file leaves two rows shown. The third component stays in the pool,
    // hidden, and is used again when "d.wav" is added further down.
    files.erase (files.begin() + 1);
    list.update (files, false, [] (int) { return true; });
    list.resized();
    EXPECT_EQ (list.getShownCount(), 2);
    EXPECT_EQ (list.getPoolSize(), 3);
    EXPECT_FALSE (list.getRow (2)->isVisible());
    // Rows are 38 high with a gap of 1, so the second starts at 39 and ends at 77. The hint is
    // therefore looked for from 78 to 116, one more row height.
    EXPECT_EQ (list.getRow (1)->getBounds(), juce::Rectangle<int> (0, 39, 400, 38));
    const auto shot = list.createComponentSnapshot (list.getLocalBounds());
    // Looks for any pixel that is not fully transparent. This relies on the snapshot being clear
    // wherever the list paints nothing.
    const auto hasInk = [&shot] (int top, int bottom)
    {
        for (int yy = top; yy < bottom; ++yy)
            for (int xx = 0; xx < shot.getWidth(); ++xx)
                if (shot.getPixelAt (xx, yy).getAlpha() > 0 && ! (yy < 78))
                    return true;
        return false;
    };
    EXPECT_TRUE (hasInk (78, 116)) << "the hint in the band below the last row";
    EXPECT_FALSE (hasInk (116, 300));
    files.push_back (row ("d.wav", 0));
    // An empty function stands for "no callback", which the list must test before calling it.
    list.update (files, false, {});
    EXPECT_EQ (list.getPoolSize(), 3);
    EXPECT_TRUE (list.getRow (2)->isVisible());
    EXPECT_FALSE (list.getRow (0)->getRemoveButton().isVisible()) << "no canRemove callback: not removable";
}

TEST_F (BatchWindow, presetsAreListedDefaultFirstThenByFolderAndNameInNaturalOrder)
{
    const auto folder = home().getChildFile ("Presets");
    const auto defaultFile = folder.getChildFile ("Default.QV");
    EXPECT_EQ (listBatchPresets (folder, defaultFile).size(), 1u) << "missing folder: only the default";
    // Covers one rule each: "a10" and "a9" sort by number and not by character, "x/y" carries its
    // subfolder in its name and comes last, "Default" is not listed a second time, and the text
    // file is left out.
    for (auto name : { "b.QV", "a10.QV", "a9.QV", "x/y.QV", "Default.QV", "notes.txt" })
    {
        folder.getChildFile (name).getParentDirectory().createDirectory();
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("p"));
    }
    juce::StringArray names;
    for (const auto& p : listBatchPresets (folder, defaultFile))
        names.add (p.name);
    EXPECT_EQ (names, juce::StringArray ({ "Default", "a9", "a10", "b", "x/y" }));

    // A remembered folder is returned even if it no longer exists, as long as its path is
    // absolute. A relative path gives an empty File.
    ApplicationSettings::getInstance()->setValue (SettingsKeys::batchOutputFolder, home().getChildFile ("gone").getFullPathName());
    EXPECT_EQ (rememberedBatchFolder(), home().getChildFile ("gone"));
    ApplicationSettings::getInstance()->setValue (SettingsKeys::batchOutputFolder, "relative/out");
    EXPECT_EQ (rememberedBatchFolder(), juce::File());
    EXPECT_FALSE (showFileInFolder (home().getChildFile ("no such folder/file.wav"))) << "only a folder is opened";
}

TEST_F (BatchWindow, aRealRunProcessesThreeFilesOneBrokenAndTakesFilesDroppedMeanwhile)
{
    batch::BatchRunner runner ([] { return std::make_unique<CopyJob>(); }, batch::BatchRunner::readDuration);
    auto model = makeBatchModel (runner, {});
    BatchDialog dialog (model);
    // The callback holds a reference to the dialog, and the runner is declared first and so
    // outlives it. For that reason onChanged is cleared at the end, before the dialog is
    // destroyed.
    runner.onChanged = [&dialog] { dialog.refresh(); };

    const auto a = wav ("a.wav"), c = wav ("c.wav", 2.0);
    // Text under a .wav name, sorted between the two real files, so the failure lands in row 1 and
    // the run has to go on past it.
    const auto broken = home().getChildFile ("in/b.wav");
    ASSERT_TRUE (broken.replaceWithText ("not audio"));
    dialog.show (root);
    save ("batch_empty.png");
    // A failed ASSERT inside the lambda returns from the lambda only; the test itself continues
    // after it.
    const auto addAndWait = [&dialog] (const juce::StringArray& paths)
    {
        dialog.addFiles (paths);
        ASSERT_TRUE (qv_test::waitFor ([&dialog] { return ! dialog.isCollecting(); }, 10000));
    };
    addAndWait ({ home().getChildFile ("in").getFullPathName() });
    EXPECT_EQ (dialog.getShownRowCount(), 3);
    addAndWait ({ home().getChildFile ("in").getFullPathName() });
    EXPECT_EQ (dialog.getShownRowCount(), 3) << "the same folder again";
    EXPECT_EQ (dialog.processLabel(), "Process 3 files");
    save ("batch_waiting.png");
    // Asks the model directly, because the dialog would have switched to a preset by itself. The
    // leading 0 is the editor source; the model has to refuse it and leave the runner idle.
    EXPECT_FALSE (model.start ({ 0, {}, 0, {}, " Brisquel" })) << "editor settings without an editor file";
    EXPECT_FALSE (runner.isRunning());

    CopyJob::held = true; // the run lasts until the late file is listed
    ASSERT_TRUE (dialog.start());
    EXPECT_TRUE (dialog.getContent().stopButton.isVisible());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (dialog.getRow (i)->getRemoveButton().isVisible()) << "nothing is removed during a run";
    // Written after the folder was searched, so the drop is its only way into the list.
    const auto late = wav ("d.wav");
    // Casting to a reference throws if the panel has another type, so there is no null to check.
    // The drag is played by calling the panel's handlers in the order of a real one: interest,
    // enter, drop.
    auto& panel = dynamic_cast<BatchDialog::Panel&> (dialog.getPanel());
    EXPECT_TRUE (panel.isInterestedInFileDrag ({ late.getFullPathName() }));
    panel.fileDragEnter ({ late.getFullPathName() }, 10, 10);
    EXPECT_TRUE (dialog.getContent().dragOver);
    save ("batch_drag_over.png");
    // If the run had already ended, the drop would only add a waiting row and the test would not
    // show what it is meant to show.
    ASSERT_TRUE (runner.isRunning());
    panel.filesDropped ({ late.getFullPathName() }, 10, 10);
    EXPECT_FALSE (dialog.getContent().dragOver);
    ASSERT_TRUE (qv_test::waitFor ([&dialog] { return ! dialog.isCollecting(); }, 10000));
    EXPECT_EQ (dialog.getShownRowCount(), 4) << "a drop during a run joins it";
    // Cleared only after the late file is listed; otherwise the run could end before the file
    // joins it.
    CopyJob::held = false;

    ASSERT_TRUE (qv_test::waitFor ([&] { return ! runner.isRunning(); }, 20000));
    std::vector<int> states;
    for (int i = 0; i < 4; ++i)
        states.push_back (dialog.getRow (i)->getFile().state);
    EXPECT_THAT (states, testing::ElementsAre (BatchFile::done, BatchFile::inputFailed, BatchFile::done, BatchFile::done));
    EXPECT_EQ (dialog.summaryText(), "3 done, 1 could not be read");
    EXPECT_EQ (dialog.processLabel(), "All done");
    EXPECT_FALSE (dialog.getContent().processButton.isEnabled());
    EXPECT_TRUE (dialog.getRow (0)->getRevealButton().isVisible());
    EXPECT_FALSE (dialog.getRow (0)->getRemoveButton().isVisible());
    EXPECT_TRUE (dialog.getRow (1)->getRemoveButton().isVisible());
    EXPECT_TRUE (home().getChildFile ("in/a Brisquel.wav").existsAsFile());
    save ("batch_done.png");

    // The unreadable file is the one row that still has a remove button after the run.
    dialog.removeRow (1);
    EXPECT_EQ (dialog.getShownRowCount(), 3);
    dialog.close();
    EXPECT_FALSE (dialog.isOpen());
    runner.onChanged = nullptr;
}

TEST_F (BatchWindow, aFileWithMoreChannelsThanProcessedIsRefusedBeforeItsJobInTheCommandLinesWords)
{
    batch::BatchRunner runner ([] { return std::make_unique<CopyJob>(); }, batch::BatchRunner::readDuration);
    auto model = makeBatchModel (runner, {});
    BatchDialog dialog (model);
    runner.onChanged = [&dialog] { dialog.refresh(); };

    // Six channels in an otherwise normal file. CopyJob could open and copy it, so the absence of
    // an output shows that the refusal came before the job was started.
    const auto six = home().getChildFile ("in").getChildFile ("six_ch.wav");
    six.getParentDirectory().createDirectory();
    ASSERT_TRUE (qv_test::audio::writeWav (six, qv_test::audio::sine (44100.0, 0.5, 220.0, 0.5f, 6), 44100.0, 16));
    const auto mono = wav ("voice.wav");
    dialog.show (root);
    // The refused file comes first on purpose: the mono file after it then shows that the run
    // continues.
    dialog.addFiles ({ six.getFullPathName(), mono.getFullPathName() });
    ASSERT_TRUE (qv_test::waitFor ([&dialog] { return ! dialog.isCollecting(); }, 10000));
    ASSERT_EQ (dialog.getShownRowCount(), 2);

    ASSERT_TRUE (dialog.start());
    ASSERT_TRUE (qv_test::waitFor ([&] { return ! runner.isRunning(); }, 20000));
    dialog.refresh();
    save ("batch_six_channels_refused.png");

    // Refers into the row component, so it must be used before the rows change.
    const auto& refused = dialog.getRow (0)->getFile();
    EXPECT_EQ (refused.state, BatchFile::inputFailed);
    EXPECT_EQ (dialog.getRow (0)->getStatus(), "More than 2 channels (6): six_ch.wav");
    EXPECT_EQ (refused.output, juce::File()) << "no output is named for it";
    EXPECT_FALSE (home().getChildFile ("in/six_ch Brisquel.wav").exists()) << "nothing is written for it";
    EXPECT_EQ (dialog.getRow (1)->getFile().state, BatchFile::done) << "the run goes on with the next file";
    EXPECT_EQ (dialog.summaryText(), "1 done, 1 could not be read");
    dialog.close();
    runner.onChanged = nullptr;
}

TEST_F (BatchWindow, addedPathsAreSearchedAwayFromTheWindowAndASearchEndsWithTheDialog)
{
    // Held by a shared pointer that the callback copies, as the search runs on another thread.
    // onMessageThread starts as true, so that a search that never ran cannot pass the check for
    // the right thread.
    struct Search
    {
        std::atomic<bool> onMessageThread { true }, release { false }, sawCancel { false };
        std::atomic<int> calls { 0 };
        juce::StringArray paths;
        juce::Array<juce::File> listed;
    };
    const auto search = std::make_shared<Search>();
    std::vector<juce::Array<juce::File>> added;

    Scripted s;
    s.rows = { row ("old.wav", BatchFile::pending) };
    auto model = s.model();
    model.collectFiles = [search] (const juce::StringArray& paths, const juce::Array<juce::File>& listed, const std::atomic<bool>& cancelled)
    {
        search->onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        search->paths = paths;
        search->listed = listed;
        // Counted after the fields above are written and before the wait, so a test that sees the
        // count knows that the search is under way.
        ++search->calls;
        // Stands for a slow folder: held until the test lets it go or the search is cancelled.
        while (! search->release && ! cancelled)
            juce::Thread::sleep (1);
        // Notes whether the search was cancelled. It returns a file even then, so that the last
        // check of the test proves that the dialog discards the result.
        search->sawCancel = cancelled.load();
        return juce::Array<juce::File> { juce::File ("/recordings/new.wav") };
    };
    model.readRows = [] (const juce::Array<juce::File>& files, const std::atomic<bool>&) { return batch::BatchRunner::readRows (files, {}); };
    // Each call adds one list to added, so its size counts the additions and its entries show what
    // was in them.
    model.addRows = [&added] (const std::vector<BatchFile>& rows)
    {
        added.emplace_back();
        for (const auto& r : rows)
            added.back().add (r.input);
        return (int) rows.size();
    };

    {
        BatchDialog dialog (model);
        dialog.addFiles ({ "/recordings" });
        EXPECT_TRUE (dialog.isCollecting());
        // Runs the message loop for a moment: a row added too early would arrive as a message and
        // could not show up without this.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_TRUE (added.empty()) << "nothing is added before the search ends";

        search->release = true;
        ASSERT_TRUE (qv_test::waitFor ([&dialog] { return ! dialog.isCollecting(); }, 10000));
        EXPECT_FALSE (search->onMessageThread.load());
        EXPECT_EQ (search->paths, juce::StringArray ("/recordings"));
        EXPECT_EQ (search->listed, juce::Array<juce::File> { juce::File ("/recordings/old.wav") }) << "rows already there";
        ASSERT_EQ (added.size(), 1u);
        EXPECT_EQ (added[0], juce::Array<juce::File> { juce::File ("/recordings/new.wav") });

        // Holds the second search again. Waiting for the second call makes sure that it is really
        // running when the dialog is destroyed; otherwise there would be nothing to cancel.
        search->release = false;
        dialog.addFiles ({ "/elsewhere" });
        ASSERT_TRUE (qv_test::waitFor ([&search] { return search->calls == 2; }, 10000));
    } // the dialog goes while its search runs: the search is cancelled and waited for

    // release is still false, so cancelling was the only way for the second search to end.
    EXPECT_TRUE (search->sawCancel.load());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (added.size(), 1u) << "a search that outlived its dialog adds nothing";
}

TEST_F (BatchWindow, theSummarySaysSoWhileTheFirstFilesAreSearched)
{
    Scripted s;
    auto model = s.model();
    // Captured by reference, so it must be declared before the dialog: the dialog waits for its
    // search when it is destroyed, and the flag then still exists.
    std::atomic<bool> release { false };
    model.collectFiles = [&release] (const juce::StringArray&, const juce::Array<juce::File>&, const std::atomic<bool>& cancelled)
    {
        while (! release && ! cancelled)
            juce::Thread::sleep (1);
        return juce::Array<juce::File>();
    };
    model.readRows = [] (const juce::Array<juce::File>& files, const std::atomic<bool>&) { return batch::BatchRunner::readRows (files, {}); };
    model.addRows = [] (const std::vector<BatchFile>&) { return 0; };
    BatchDialog dialog (model);
    dialog.show (root);
    dialog.addFiles ({ "/recordings" });
    const auto searching = bq2::text::get (bq2::text::TextId::emptySearchingFolder);
    EXPECT_EQ (dialog.summaryText(), searching);
    // The stored text is checked as well as the computed one, since summaryText() alone would not
    // show that the content was updated without a further refresh.
    EXPECT_EQ (dialog.getContent().summary, searching) << "shown at once";
    save ("batch_searching.png");
    release = true;
    ASSERT_TRUE (qv_test::waitFor ([&dialog] { return ! dialog.isCollecting(); }, 10000));
    EXPECT_EQ (dialog.summaryText(), "Add files to process them") << "nothing found";
}

/** A folder of files named in the order they are found; lengths are read by a provider the
    test controls, on whatever thread the reading runs. */
class BatchReading : public BatchWindow
{
protected:
    // More than two batches of 100, so there is a full batch to list, one to hold in the middle
    // and a rest that must still follow.
    static constexpr int fileCount = 250;

    // Shared between the test and the copies of the provider, which run on another thread; hence
    // the atomics. A holdAt below 0 holds nothing.
    struct Reader
    {
        std::atomic<int> calls { 0 }, holdAt { -1 };
        std::atomic<bool> onMessageThread { false };
        std::atomic<int> delayMs { 0 };
    };

    juce::File folderOfFiles()
    {
        const auto folder = home().getChildFile ("many");
        EXPECT_TRUE (folder.createDirectory());
        // Three digits make the order by name equal to the order by number, "000.wav" to
        // "249.wav". The content is not audio, which does not matter because the lengths come from
        // provider().
        for (int i = 0; i < fileCount; ++i)
            EXPECT_TRUE (folder.getChildFile (juce::String (i).paddedLeft ('0', 3) + ".wav").replaceWithText ("x"));
        return folder;
    }

    /** The length is the file's number; a call reaching `holdAt` waits until it is moved on. */
    batch::BatchRunner::DurationProvider provider()
    {
        // Captures the shared Reader and not the fixture, so the function does not depend on the
        // test object.
        return [r = reader] (const juce::File& f)
        {
            if (juce::MessageManager::getInstance()->isThisTheMessageThread())
                r->onMessageThread = true;
            // The number before the increment: with holdAt at 120, calls 0 to 119 pass and call
            // 120 waits. The loop reads holdAt again each time round, so setting it to -1 lets the
            // call go on.
            const int n = r->calls++;
            // Held at most a while, so that a failed test cannot leave the dialog's end waiting.
            const auto until = juce::Time::getMillisecondCounter() + 20000;
            while (r->holdAt >= 0 && n >= r->holdAt && juce::Time::getMillisecondCounter() < until)
                juce::Thread::sleep (1);
            if (r->delayMs > 0)
                juce::Thread::sleep (r->delayMs);
            // "012.wav" gives 12.0, so a row's length shows which file it was read from.
            return (double) f.getFileNameWithoutExtension().getIntValue();
        };
    }

    std::shared_ptr<Reader> reader = std::make_shared<Reader>();
};

TEST_F (BatchReading, foundFilesAreReadAwayFromTheWindowAndTheirRowsArriveInBatchesInOrderAndOnce)
{
    const auto folder = folderOfFiles();
    batch::BatchRunner runner ([] { return std::make_unique<CopyJob>(); }, provider());
    BatchDialog dialog (makeBatchModel (runner, {}));
    runner.onChanged = [&dialog] { dialog.refresh(); };
    dialog.show (root);

    // Held in the second batch: the first one is listed meanwhile, the rest is not.
    reader->holdAt = BatchDialog::filesReadPerBatch + 20;
    dialog.addFiles ({ folder.getFullPathName() });
    // Sent while the first addition is still at work; it names the whole folder again and one of
    // its files separately.
    dialog.addFiles ({ folder.getFullPathName(), folder.getChildFile ("007.wav").getFullPathName() });
    EXPECT_EQ (dialog.getShownRowCount(), 0) << "nothing is read on the window's thread";
    ASSERT_TRUE (qv_test::waitFor ([&] { return dialog.getShownRowCount() == BatchDialog::filesReadPerBatch; }, 10000));
    // Gives a wrongly early row the time to arrive: call 120 is held, so the count must stay at
    // one full batch.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (dialog.getShownRowCount(), BatchDialog::filesReadPerBatch);
    EXPECT_TRUE (dialog.isCollecting());
    EXPECT_EQ (dialog.summaryText(), "100 files");
    EXPECT_EQ (dialog.processLabel(), "Process 100 files") << "what is listed can be processed already";
    save ("batch_reading.png");

    reader->holdAt = -1;
    ASSERT_TRUE (qv_test::waitFor ([&dialog] { return ! dialog.isCollecting(); }, 20000));
    EXPECT_FALSE (reader->onMessageThread.load());
    const auto rows = runner.getRows();
    ASSERT_EQ ((int) rows.size(), fileCount) << "the second, overlapping addition adds nothing twice";
    // Gathered into one flag, so that a wrong order gives one failure and not hundreds. Number,
    // length and state are compared for each row, which also shows that no length went to the
    // wrong file.
    bool inOrder = true;
    for (int i = 0; i < fileCount; ++i)
        inOrder = inOrder && rows[(size_t) i].input.getFileNameWithoutExtension().getIntValue() == i
                  && std::equal_to<double>() (rows[(size_t) i].duration, (double) i) && rows[(size_t) i].state == BatchFile::pending;
    EXPECT_TRUE (inOrder);
    EXPECT_EQ (dialog.getShownRowCount(), fileCount);
    EXPECT_EQ (dialog.getRow (12)->getStatus(), "0:12") << "the length read is shown";

    // The number of calls so far; adding the folder once more must not raise it, so known files
    // have to be sorted out before their lengths are read.
    const int readBefore = reader->calls;
    dialog.addFiles ({ folder.getFullPathName() });
    ASSERT_TRUE (qv_test::waitFor ([&dialog] { return ! dialog.isCollecting(); }, 10000));
    EXPECT_EQ (reader->calls, readBefore) << "listed files are not read again";
    EXPECT_EQ ((int) runner.getRows().size(), fileCount);
    runner.onChanged = nullptr;
}

TEST_F (BatchReading, aDialogThatGoesMidReadStopsTheReadingAndAddsNothingMore)
{
    const auto folder = folderOfFiles();
    batch::BatchRunner runner ([] { return std::make_unique<CopyJob>(); }, provider());
    // Reading is held in the second piece, however slow the build, until just before the dialog goes.
    reader->delayMs = 2;
    reader->holdAt = BatchDialog::filesReadPerBatch + 20;
    {
        BatchDialog dialog (makeBatchModel (runner, {}));
        runner.onChanged = [&dialog] { dialog.refresh(); };
        dialog.show (root);
        dialog.addFiles ({ folder.getFullPathName() });
        ASSERT_TRUE (qv_test::waitFor ([&] { return ! runner.getRows().empty(); }, 10000));
        // Cleared while the dialog still exists, because the runner lives on after this block and
        // must not call into a destroyed dialog.
        runner.onChanged = nullptr;
        dialog.close();
        EXPECT_TRUE (dialog.isCollecting()) << "closing the window lets the reading go on";
        // Lets the held call return. The dialog's end waits for the reading, and a call still held
        // would delay it until its own time limit.
        reader->holdAt = -1;
    } // the dialog goes: the batch being read is cancelled and waited for

    // Both counts are taken right after the dialog's end and compared again after 100 ms of
    // messages, which would reveal a read or an addition that was still on its way.
    const int readAtEnd = reader->calls;
    const auto listedAtEnd = runner.getRows().size();
    EXPECT_LT (readAtEnd, fileCount);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (reader->calls, readAtEnd) << "nothing is read after the dialog's end";
    EXPECT_EQ (runner.getRows().size(), listedAtEnd) << "nor added";
    EXPECT_LT ((int) listedAtEnd, fileCount);
}
