// The standalone program as a new user meets it: the processor of the standalone wrapper, the
// product's editor with its dialogs, and the window's File menu beside it, on a spoken
// recording that is analysed for real. Only the outside world is played here: the recording,
// the answers typed into the file dialogs, and the settings file of a user who has already
// answered the consent question. Screenshots of the steps go to the build tree.
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/files/export/FileExporter.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/settings/SettingsKeys.h>
#include <Brisquel/standalone/window/MenuBarModel.h>
#include <Brisquel/ui/dialogs/popups/ExportSampleRatePopup.h>
#include <Brisquel/ui/editor/shell/AudioProcessorEditor.h>
#include <Brisquel/ui/editor/shell/ProductDialogs.h>
#include <Brisquel/ui/editor/shell/Shell.h>
#include <Brisquel/ui/inspector/panes/InspectorPanel.h>
#include <Brisquel/ui/timeline/view/TimelineView.h>
#include <Brisquel/ui/top_bar/TopBarFill.h>

#include "StandaloneProgramTest.h"

#include <support/AlertWindows.h>
#include <support/FileDialogAnswer.h>
#include <support/GuiTestWindow.h>
#include <support/OpenMenu.h>
#include <support/SmallDisk.h>
#include <support/TempHome.h>
#include <support/TestEnvironment.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>

namespace
{
using bq2::editor::AnalysisBoxState;
using bq_ui::LaneId;
using bq_ui::SpotRef;

// The numbers leading the names run on through all the tests here, from 1 to 12, so a new step
// needs a number of its own or it replaces another picture.
juce::File screenshot (const juce::String& name)
{
    return qv_test::getScreenshotFolder ("bq_standalone_editor_tests").getChildFile (name + ".png");
}

// Carries the character as key code and as typed text, as a real key event does, so a handler that
// looks at either one finds it.
juce::KeyPress character (char c, juce::ModifierKeys modifiers = {})
{
    return juce::KeyPress (c, modifiers, (juce::juce_wchar) c);
}

// Returns the first button with exactly this text, or null. The popup owns the button, so the
// pointer must not be used after the popup has gone.
juce::Button* popupButton (qv_gui::ButtonPopup& popup, const juce::String& text)
{
    for (const auto& button : popup.getButtons())
        if (button != nullptr && button->getButtonText() == text)
            return button.get();
    return nullptr;
}
/** A user who confirms the file dialog's question whether an existing file is overwritten. */
class OverwriteAnswer : private juce::Timer
{
public:
    // The question comes up while the file dialog is running and the test's own code is held up in
    // a click. A timer still fires then, so it looks for the alert every 50 ms.
    OverwriteAnswer() { startTimer (50); }
    // A juce::Timer has to be stopped by the derived destructor, or a callback could reach an
    // object already half destroyed.
    ~OverwriteAnswer() override { stopTimer(); }
    bool wasAsked() const noexcept { return asked; }

private:
    void timerCallback() override
    {
        if (auto* alert = qv_test::findAlertWindow ("File already exists"))
            if (auto* overwrite = qv_test::findTextButton (*alert, "Overwrite"))
            {
                // Noted and stopped before the click, so the question is answered once. While the
                // alert or its button is not there yet, the timer simply tries again.
                asked = true;
                stopTimer();
                overwrite->triggerClick();
            }
    }
    bool asked = false;
};
} // namespace

// Acts through keys, mouse and menu as a user would and reads the outcome from the timeline model,
// the view state and the written files. Helpers that ASSERT can only leave themselves, so tests
// check HasFatalFailure after calling them.
class StandaloneEditor : public StandaloneProgramTest
{
protected:
    /** File ▸ Import… with the recording typed into the open dialog, then the whole analysis. */
    void importAndAnalyse (const juce::File& recording)
    {
        // Set up before the menu item is chosen, because the dialog is expected to be over when
        // menuItemSelected returns.
        qv_test::FileDialogAnswer answer (recording, "Open");
        menuBar->menuItemSelected (MenuBarModel::importItem, 0);
        ASSERT_TRUE (answer.wasAnswered());
        EXPECT_EQ (answer.getDialogTitle(), "Please select the audio file to import..");
        // This home has no desktop folder: the dialog starts in the home folder with an empty
        // file box, not on the missing folder's name.
        EXPECT_EQ (answer.getStartFolder(), home());
        EXPECT_EQ (answer.getStartName(), "");
        dialogClosed();
        auto& workspace = editor->getWorkspace();
        // A clip in the timeline shows that the file was opened. This is waited for apart from the
        // analysis, so that a failure tells which of the two went wrong.
        ASSERT_TRUE (qv_test::waitFor ([&] { return ! workspace.getTimelineModel().clips.empty(); }, 10000)) << "the file opened";
        const auto& box = editor->getShell().getAnalysisBox();
        // Either ending stops the wait, so a failed analysis is reported at once with its details
        // instead of after 240 seconds.
        ASSERT_TRUE (qv_test::waitFor ([&] { return box.getState().kind == AnalysisBoxState::kindComplete || box.getState().kind == AnalysisBoxState::kindFailed; },
                                240000))
            << "analysis ended";
        ASSERT_EQ (box.getState().kind, AnalysisBoxState::kindComplete) << box.getState().details;
        runFor (500);
    }

    /** A short spoken take with pauses, imported and analysed. */
    void importSpokenTake()
    {
        const auto recording = home().getChildFile ("take.wav");
        ASSERT_TRUE (qv_test::audio::speak ("Well, here we are. Seven silly swans sang softly. Then nobody minded at all.", recording))
            << "espeak-ng gave no speech";
        importAndAnalyse (recording);
    }

    bool press (const juce::KeyPress& key) { return window->pressKey (key); }

    // Reads the current view model on each call and returns copies, since edits arrive as a new
    // model. The order is that of the lane, so the first entry is the pause that the right arrow
    // chooses first. Without a view model the list is empty.
    std::vector<SpotRef> pauses() const
    {
        const auto vm = editor->getWorkspace().getTimelineModel().currentViewModel();
        return vm != nullptr ? vm->spotRefsOfLane ((int) LaneId::pauses) : std::vector<SpotRef> {};
    }

    /** The pause as the timeline shows it now, or nothing. */
    std::optional<bq_ui::SpotModel> pauseAt (const SpotRef& ref) const
    {
        // No view model, no pauses lane and no such pause all give nothing. The pause is returned
        // as a copy, so a test can keep it as the state before an edit and compare it after the
        // model has been replaced.
        const auto vm = editor->getWorkspace().getTimelineModel().currentViewModel();
        const auto* lane = vm != nullptr ? vm->findLane ((int) LaneId::pauses) : nullptr;
        const auto* spot = lane != nullptr ? lane->findSpot (ref) : nullptr;
        return spot != nullptr ? std::optional<bq_ui::SpotModel> (*spot) : std::nullopt;
    }

    bq2::top_bar::ControlRow& row() { return editor->getTopBarFill().getRow(); }
    // Read from the button, so it tells what the user is offered and not what some undo list
    // holds.
    bool canUndo() { return row().utilityButtons.getUndoButton().isEnabled(); }

    /** The sample-rate popup the export shows over the editor, once it is on screen. */
    ExportSampleRatePopup* waitForRatePopup()
    {
        // The outcome of the wait is ignored and the popup looked up again, so a popup that never
        // came gives null. isShowing is needed as well as the pointer, because a dismissed popup
        // can still exist, merely hidden.
        qv_test::waitFor ([&] { return editor->getExportRatePopup() != nullptr && editor->getExportRatePopup()->isShowing(); }, 3000);
        auto* popup = editor->getExportRatePopup();
        return popup != nullptr && popup->isShowing() ? popup : nullptr;
    }

    /** Export ▸ Processed Voice from the top bar at the offered rate into `destination`; false
        when the destination was not asked for within `waitMs`. */
    bool exportTo (const juce::File& destination, int waitMs)
    {
        // Goes the user's way: menu entry 0, the rate popup with its rate left as offered, Export,
        // then the file dialog. A step that cannot be taken ends it with false before a
        // destination is asked for.
        window->click (row().exportControl.getButton());
        if (! qv_test::chooseInOpenMenu (*editor, 0))
            return false;
        auto* popup = waitForRatePopup();
        auto* exportButton = popup != nullptr ? popupButton (*popup, "Export") : nullptr;
        if (exportButton == nullptr)
            return false;
        bool answered = false;
        {
            qv_test::FileDialogAnswer answer (destination, "Save");
            window->click (*exportButton);
            // Waits instead of checking at once, because after an edit the export first lets the
            // changed chunks be processed and only then asks for the destination.
            answered = qv_test::waitFor ([&] { return answer.wasAnswered(); }, waitMs);
        }
        dialogClosed();
        return answered;
    }

};

TEST_F (StandaloneEditor, aNewUserRemovesAPauseByKeyUndoesItAndExportsTheProcessedVoice)
{
    const auto recording = home().getChildFile ("first take.wav");
    ASSERT_TRUE (qv_test::audio::speak ("Well, here we are. Seven silly swans sang softly. Then the quick brown fox jumped over the lazy "
                                        "dog, and nobody minded at all.",
                                        recording))
        << "espeak-ng gave no speech";
    // The recording is read back before the import, so the offered rate and the export's length
    // are compared with the file itself and not with what the program says about it.
    double recordingRate = 0.0;
    const auto recorded = qv_test::audio::readFile (recording, &recordingRate);

    importAndAnalyse (recording);
    // A failed ASSERT in importAndAnalyse returns from that helper only. Without this check the
    // test would go on with no analysed recording.
    if (HasFatalFailure())
        return;
    const auto before = pauses();
    ASSERT_GE (before.size(), 2u) << "the speech has pauses";
    // Keeps hover effects out of the picture.
    window->moveMouseAway();
    window->snapshot (screenshot ("1_analysed"));

    // 3 opens the pauses, → chooses the first of them.
    EXPECT_TRUE (press (character ('3')));
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::rightKey)));
    runFor (300);
    // Exactly one pause chosen, and it is the lane's first.
    ASSERT_EQ (editor->getViewState().getSelectedSpots(), std::vector<SpotRef> { before[0] });
    auto& spotPane = editor->getInspectorPanel().getSpotPane();
    EXPECT_TRUE (spotPane.isShowing());
    // The title counts from 1: with three pauses the first reads "Pause 1 of 3".
    EXPECT_EQ (spotPane.getTitleText(), "Pause 1 of " + juce::String ((int) before.size()));
    // Importing, analysing and choosing a pause must not count as edits.
    EXPECT_FALSE (canUndo());
    window->snapshot (screenshot ("2_pause_chosen"));

    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::backspaceKey)));
    // The count alone would also accept the loss of another pause, so this one has to be gone by
    // its reference too.
    ASSERT_TRUE (qv_test::waitFor ([&] { return pauses().size() == before.size() - 1 && ! pauseAt (before[0]).has_value(); }, 5000))
        << "Backspace removed the pause";
    EXPECT_TRUE (canUndo());
    runFor (300);
    window->snapshot (screenshot ("3_pause_removed"));

    EXPECT_TRUE (press (character ('z', juce::ModifierKeys::ctrlModifier)));
    // The whole list must match, with the same pauses in the same order, not just the same number.
    ASSERT_TRUE (qv_test::waitFor ([&] { return pauses() == before; }, 5000)) << "Ctrl+Z brought it back";
    runFor (300);
    window->snapshot (screenshot ("4_undone"));

    // Export ▸ Processed Voice from the top bar asks for the rate, then for the destination.
    window->click (row().exportControl.getButton());
    ASSERT_TRUE (qv_test::chooseInOpenMenu (*editor, 0)) << "the export menu opened";
    auto* popup = waitForRatePopup();
    ASSERT_NE (popup, nullptr) << "the rate is asked for";
    // The popup's choice is left alone here, so the file is expected to keep this rate and
    // therefore its exact number of samples.
    EXPECT_EQ (popup->getSelectedRate(), recordingRate) << "the recording's own rate comes first";
    runFor (300);
    window->snapshot (screenshot ("5_rate_asked"));

    const auto destination = home().getChildFile ("exports").getChildFile ("first take cleaned.wav");
    ASSERT_TRUE (destination.getParentDirectory().createDirectory());
    auto* exportButton = popupButton (*popup, "Export");
    ASSERT_NE (exportButton, nullptr);
    {
        qv_test::FileDialogAnswer answer (destination, "Save");
        window->click (*exportButton);
        // Checked right after the click without waiting: the undo has long settled, so the dialog
        // is expected within the click itself.
        EXPECT_TRUE (answer.wasAnswered()) << "the destination is asked for";
        EXPECT_EQ (answer.getDialogTitle(), "Please select the output destination..");
    }
    dialogClosed();
    ASSERT_TRUE (destination.existsAsFile());
    double writtenRate = 0.0;
    const auto written = qv_test::audio::readFile (destination, &writtenRate);
    EXPECT_EQ (writtenRate, recordingRate);
    EXPECT_EQ (written.getNumSamples(), recorded.getNumSamples()) << "as long as the recording";
    // A peak of 0.01 is about -40 dB below full scale, well under speech, so this only rules out
    // an empty result.
    EXPECT_GT (written.getMagnitude (0, written.getNumSamples()), 0.01f) << "and not silent";
    runFor (300);
    window->snapshot (screenshot ("6_exported"));
}

TEST_F (StandaloneEditor, everyExportEntryAsksForTheRateAndTheDestination)
{
    const auto recording = home().getChildFile ("take.wav");
    ASSERT_TRUE (qv_test::audio::speak ("Every take needs a little cleaning before it is heard.", recording)) << "espeak-ng gave no speech";
    double recordingRate = 0.0;
    const auto recorded = qv_test::audio::readFile (recording, &recordingRate);

    // Before the analysis has cleaned anything there is no noise to isolate.
    EXPECT_FALSE (row().exportControl.getMenuItems()[2].enabled);
    importAndAnalyse (recording);
    if (HasFatalFailure())
        return;
    // Entry 2 is Isolated Noise, the same index that the last case below chooses in the open menu.
    EXPECT_TRUE (row().exportControl.getMenuItems()[2].enabled) << "the finished chunks enable Isolated Noise";

    // Each case differs in how the export is started and which rate is taken. Everything after
    // that is shared, so a new way to export needs only a row in the table.
    struct Case
    {
        const char* name;
        std::function<void()> start;
        int rowDown; // the rate popup's row to choose, counted from the original rate
        bool noise;
    };
    const Case cases[] = {
        { "Ctrl+E", [&] { press (character ('e', juce::ModifierKeys::ctrlModifier)); }, 0, false },
        { "File ▸ Export… ▸ Processed Voice at another rate", [&] { menuBar->menuItemSelected (MenuBarModel::exportProcessedVoice, 0); }, 1,
          false },
        { "File ▸ Export… ▸ Isolated Noise", [&] { menuBar->menuItemSelected (MenuBarModel::exportIsolatedNoise, 0); }, 0, true },
        { "the top bar's Isolated Noise",
          [&]
          {
              window->click (row().exportControl.getButton());
              qv_test::chooseInOpenMenu (*editor, 2);
          },
          0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.start();
        auto* popup = waitForRatePopup();
        ASSERT_NE (popup, nullptr) << "the rate is asked for";

        // Another request while the popup is open is dropped; the open popup stays.
        menuBar->menuItemSelected (MenuBarModel::exportProcessedVoice, 0);
        // The same pointer as before shows that no second popup took the place of the first.
        EXPECT_EQ (editor->getExportRatePopup(), popup);

        // The row is counted from the recording's own rate wherever that stands in the list: with
        // it at index 0, a rowDown of 1 chooses index 1. The recording's rate has to be in the
        // list, and for that case another row has to follow it. Rates are listed as whole numbers,
        // hence the rounding.
        const auto index = popup->getRates().indexOf ((int) std::lround (recordingRate)) + c.rowDown;
        popup->getRateSelect().setSelectedIndex (index);
        const double rate = popup->getRates()[index];

        // A name not in use yet, so no case runs into the question about overwriting and each
        // leaves one more file.
        const auto destination = home().getChildFile ("exports").getNonexistentChildFile ("take", ".wav");
        ASSERT_TRUE (destination.getParentDirectory().createDirectory());
        {
            qv_test::FileDialogAnswer answer (destination, "Save");
            window->click (*popupButton (*popup, "Export"));
            EXPECT_TRUE (answer.wasAnswered());
        }
        dialogClosed();
        ASSERT_TRUE (destination.existsAsFile());
        double writtenRate = 0.0;
        const auto written = qv_test::audio::readFile (destination, &writtenRate);
        EXPECT_EQ (writtenRate, rate);
        // The length scales with the rate: 44100 samples recorded at 22050 Hz become 88200 at
        // 44100 Hz. One sample is allowed for rounding.
        EXPECT_NEAR ((double) written.getNumSamples(), recorded.getNumSamples() * rate / recordingRate, 1.0);
        if (! c.noise) // what the stand-in models remove may well be nothing
            EXPECT_GT (written.getMagnitude (0, written.getNumSamples()), 0.01f);
    }

    // Cancel asks for no destination and writes nothing.
    menuBar->menuItemSelected (MenuBarModel::exportProcessedVoice, 0);
    auto* popup = waitForRatePopup();
    ASSERT_NE (popup, nullptr);
    // Counted before Cancel, since the cases above have left their own files in the folder.
    const auto exported = home().getChildFile ("exports").findChildFiles (juce::File::findFiles, false).size();
    {
        // Stands ready for a dialog that must not come. Had one been opened, it would have been
        // answered within the 300 ms and the check below would fail.
        qv_test::FileDialogAnswer answer (home().getChildFile ("never.wav"), "Save");
        window->click (*popupButton (*popup, "Cancel"));
        runFor (300);
        EXPECT_FALSE (answer.wasAnswered());
    }
    EXPECT_FALSE (popup->isVisible());
    EXPECT_EQ (home().getChildFile ("exports").findChildFiles (juce::File::findFiles, false).size(), exported);
}

TEST_F (StandaloneEditor, aPauseChosenFromTheKeyboardIsEditedByEveryWayOfEditingIt)
{
    importSpokenTake();
    if (HasFatalFailure())
        return;
    // The first pause that is applied: only those take a value.
    const auto before = pauses();
    // The pauses were read just now, so looking each one up gives a value.
    const auto applied = std::find_if (before.begin(), before.end(), [&] (const SpotRef& p) { return pauseAt (p)->state == bq_ui::SpotModel::active; });
    ASSERT_NE (applied, before.end()) << "the speech has pauses";
    const auto first = *applied;
    // The first press of the right arrow chooses pause 0, so a pause at index 2 takes three
    // presses.
    const auto stepsToFirst = (int) std::distance (before.begin(), applied) + 1;
    const auto original = *pauseAt (first);

    auto& state = editor->getViewState();
    auto& inspector = editor->getInspectorPanel();
    EXPECT_TRUE (press (character ('3')));
    // Escape is pressed only while a pause is chosen, and the lane must still be chosen
    // afterwards, because the arrow keys used next move along it.
    const auto clearSpots = [&]
    {
        if (! state.getSelectedSpots().empty())
            press (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_EQ (state.getSelectedLane(), LaneId::pauses);
        runFor (400); // the inspector slides back to the fix
    };
    // Starts from an empty choice each time, which is what makes the number of presses right
    // whatever the case before left chosen.
    const auto choose = [&]
    {
        clearSpots();
        for (int i = 0; i < stepsToFirst; ++i)
            press (juce::KeyPress (juce::KeyPress::rightKey));
        ASSERT_EQ (state.getSelectedSpots(), std::vector<SpotRef> { first });
        runFor (400);
    };
    const auto backspace = [&] { press (juce::KeyPress (juce::KeyPress::backspaceKey)); };
    const auto gone = [&] { return ! pauseAt (first).has_value(); };
    // Compares the list of pauses and every value noted for the chosen one. The comparison is
    // exact, because undo is expected to bring back the old values and not something close to
    // them.
    const auto unchanged = [&]
    {
        const auto now = pauseAt (first);
        return pauses() == before && now.has_value() && now->start == original.start && now->end == original.end
               && now->valueDb == original.valueDb && now->state == original.state;
    };

    // The action and its check are kept apart because an edit reaches the timeline later: edit
    // runs once, then edited is asked until it holds. Both use the lambdas above by reference.
    struct Case
    {
        const char* name;
        std::function<void()> edit;
        std::function<bool()> edited;
    };
    // Step through lands on before[0], which need not be the first applied pause, so that case has
    // its own check. For lengthening, the list is compared first: only if it is unchanged is the
    // pause sure to be found and its end read.
    const Case cases[] = {
        { "→, then Backspace", [&] { choose(); backspace(); }, gone },
        { "Step through, then Backspace",
          [&]
          {
              clearSpots();
              ASSERT_NE (inspector.getFixPane().getStepThroughButton(), nullptr);
              window->click (*inspector.getFixPane().getStepThroughButton());
              ASSERT_EQ (state.getSelectedSpots(), std::vector<SpotRef> { before[0] });
              backspace();
          },
          [&]
          {
              const auto now = pauses();
              return now.size() == before.size() - 1 && std::find (now.begin(), now.end(), before[0]) == now.end();
          } },
        { "Ctrl+A, then Backspace",
          [&]
          {
              clearSpots();
              press (character ('a', juce::ModifierKeys::ctrlModifier));
              ASSERT_EQ (state.getSelectedSpots(), before);
              backspace();
          },
          [&] { return pauses().empty(); } },
        { "Alt+↑ raises it", [&] { choose(); press (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::altModifier, 0)); },
          [&] { return pauseAt (first).has_value() && pauseAt (first)->valueDb > original.valueDb; } },
        { "Alt+→ lengthens it", [&] { choose(); press (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::altModifier, 0)); },
          [&] { return pauses() != before || pauseAt (first)->end > original.end; } },
        { "U leaves it alone", [&] { choose(); press (character ('u')); },
          [&] { return pauseAt (first).has_value() && pauseAt (first)->state == bq_ui::SpotModel::leftAlone; } },
        { "the inspector's Remove",
          [&]
          {
              choose();
              auto& remove = inspector.getSpotPane().getRemoveButton();
              ASSERT_TRUE (remove.isShowing());
              // The pointer is brought over the button first, as a user's would be, so the click
              // meets the button in its hovered state.
              window->moveMouse (remove, remove.getLocalBounds().getCentre());
              window->click (remove);
          },
          gone },
    };

    // Each case is undone before the next begins, so all of them start from the same pauses. That
    // is why the undo is an ASSERT: with an edit left in place, the later cases would be judged
    // against the wrong state.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.edit();
        EXPECT_TRUE (qv_test::waitFor (c.edited, 5000)) << "the edit reached the recording";
        EXPECT_TRUE (canUndo());
        press (character ('z', juce::ModifierKeys::ctrlModifier));
        ASSERT_TRUE (qv_test::waitFor (unchanged, 5000)) << "undo put it back";
    }

    // The value slider's change stays with the pause when the user steps away and back.
    choose();
    auto& slider = inspector.getSpotPane().getSlider();
    ASSERT_TRUE (slider.isShowing());
    // The drag starts in the middle of the slider and moves 40 pixels right in ten steps of 4, as
    // a hand would, before letting go at the same spot.
    const juce::Point<int> grip { slider.getWidth() / 2, slider.getHeight() / 2 };
    window->pressMouse (slider, grip);
    for (int dx = 4; dx <= 40; dx += 4)
        window->dragMouse (slider, grip.translated (dx, 0));
    window->releaseMouse (slider, grip.translated (40, 0));
    ASSERT_TRUE (qv_test::waitFor ([&] { return pauseAt (first).has_value() && pauseAt (first)->valueDb != original.valueDb; }, 5000))
        << "the slider changed the pause";
    // Whatever value the drag gave is taken as the reference, so the test does not depend on the
    // slider's scale.
    const auto set = pauseAt (first)->valueDb;
    // Right and back left makes the pane show another pause in between, so the slider has to be
    // filled again from what the pause holds.
    press (juce::KeyPress (juce::KeyPress::rightKey));
    runFor (300);
    press (juce::KeyPress (juce::KeyPress::leftKey));
    runFor (300);
    ASSERT_EQ (state.getSelectedSpots(), std::vector<SpotRef> { first });
    // The slider may differ slightly from the pause it shows, while the pause itself must hold
    // exactly the value that was set.
    EXPECT_NEAR (slider.getValue(), set, 0.05);
    EXPECT_EQ (pauseAt (first)->valueDb, set);
    window->snapshot (screenshot ("7_slider_kept"));
    press (character ('z', juce::ModifierKeys::ctrlModifier));
    // A single undo is enough, so the ten moves of the drag count as one edit.
    EXPECT_TRUE (qv_test::waitFor (unchanged, 5000));
}

TEST_F (StandaloneEditor, theProcessedVoiceExportedWhileOneFixIsHeardAloneIsTheWholeProcessing)
{
    importSpokenTake();
    if (HasFatalFailure())
        return;
    // Gives an empty buffer when no popup came, which then fails the checks on length. The return
    // type is spelled out because of that empty return.
    const auto exportNow = [&] (const juce::String& name) -> juce::AudioBuffer<float>
    {
        press (character ('e', juce::ModifierKeys::ctrlModifier));
        auto* popup = waitForRatePopup();
        if (popup == nullptr)
            return {};
        const auto destination = home().getChildFile ("exports").getChildFile (name);
        destination.getParentDirectory().createDirectory();
        {
            qv_test::FileDialogAnswer answer (destination, "Save");
            window->click (*popupButton (*popup, "Export"));
            // The second export must first have the whole processing done again, so the dialog may
            // be long in coming.
            EXPECT_TRUE (qv_test::waitFor ([&] { return answer.wasAnswered(); }, 60000)) << "the destination is asked for";
        }
        dialogClosed();
        return qv_test::audio::readFile (destination);
    };
    const auto whole = exportNow ("whole.wav");
    ASSERT_GT (whole.getNumSamples(), 0);

    // 3 opens the pauses, H hears them alone: the processed file then holds only that.
    press (character ('3'));
    press (character ('h'));
    // Kept for the whole test, so that the same recording is asked before the export, after it and
    // after the undo.
    const auto analysable = processor->getActiveAnalysables().getFirst();
    ASSERT_NE (analysable, nullptr);
    // "Gate" is what this parameter holds while the pauses are heard alone, and an empty text
    // means that nothing is. The parameter and the view state are checked as a pair throughout, so
    // the sound and the editor cannot disagree unnoticed.
    ASSERT_EQ (analysable->getParameterValue (bq_params::listenModeActiveSection).toString(), "Gate");
    ASSERT_TRUE (editor->getViewState().getHearOnly().has_value());
    const auto& box = editor->getShell().getAnalysisBox();
    // The recording has to be processed for hearing alone before the export, or the export would
    // not have to undo anything.
    ASSERT_TRUE (qv_test::waitFor ([&] { return box.getState().kind == AnalysisBoxState::kindComplete; }, 120000));
    runFor (500);
    window->snapshot (screenshot ("8_pauses_heard_alone"));

    const auto exported = exportNow ("while hearing pauses alone.wav");
    ASSERT_EQ (exported.getNumSamples(), whole.getNumSamples());
    // The largest difference between the two files at any sample. The limit of 0.001 is about -60
    // dB below full scale: it leaves room for tiny differences between two renderings but not for
    // missing processing.
    float largest = 0.0f;
    for (int ch = 0; ch < juce::jmin (exported.getNumChannels(), whole.getNumChannels()); ++ch)
        for (int i = 0; i < exported.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (exported.getSample (ch, i) - whole.getSample (ch, i)));
    EXPECT_LT (largest, 1.0e-3f) << "the export is the whole processing, not the pauses alone";
    EXPECT_EQ (analysable->getParameterValue (bq_params::listenModeActiveSection).toString(), "") << "hearing alone ended";
    EXPECT_FALSE (editor->getViewState().getHearOnly().has_value()) << "and the editor no longer shows it";
    runFor (500);
    window->snapshot (screenshot ("9_exported_after_hearing_alone"));

    // Ending hearing alone was a step of its own for the user, so undo can take back what the
    // export changed.
    EXPECT_TRUE (press (character ('z', juce::ModifierKeys::ctrlModifier)));
    EXPECT_EQ (analysable->getParameterValue (bq_params::listenModeActiveSection).toString(), "Gate") << "undo hears them alone again";
    EXPECT_TRUE (editor->getViewState().getHearOnly().has_value());
}

TEST_F (StandaloneEditor, anExportThatDoesNotFitOnTheDiskSaysSoAndKeepsTheFileItWouldHaveReplaced)
{
    // A real file system that holds 64 kB: the spoken take's export (some 300 kB) does not fit.
    const qv_test::SmallDisk disk (home().getChildFile ("small disk"), 64);
    // Asked before the import, so a machine that cannot mount the disk does not spend minutes on
    // an analysis first.
    if (! disk.isMounted())
        GTEST_SKIP() << "no small disk can be mounted here (it needs root)";
    importSpokenTake();
    if (HasFatalFailure())
        return;

    const auto kept = disk.getFolder().getChildFile ("take cleaned.wav");
    // Short enough for the 64 kB disk, and plain text, so any change to the file shows in a simple
    // comparison.
    const juce::String yesterday = "yesterday's export, which must survive";
    ASSERT_TRUE (kept.replaceWithText (yesterday));

    // Waits for the failure alert, checks its words, pictures it and closes it. It has to be
    // closed here, because the next case looks for an alert with the same title and would find
    // this one.
    const auto showsFailure = [&] (const juce::String& expected, const juce::String& shot)
    {
        juce::AlertWindow* alert = nullptr;
        // The condition also stores the alert it finds, so the code below uses the very one that
        // ended the wait.
        EXPECT_TRUE (qv_test::waitFor ([&] { return (alert = qv_test::findAlertWindow ("Export failed")) != nullptr; }, 10000)) << "the failure is shown";
        if (alert == nullptr)
            return;
        EXPECT_TRUE (qv_test::alertText (*alert).contains (expected)) << qv_test::alertText (*alert);
        runFor (300);
        const auto file = screenshot (shot);
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (alert->createComponentSnapshot (alert->getLocalBounds()), out);
        // Ends the alert directly, without pressing a button in it.
        alert->exitModalState (0);
        runFor (300);
        dialogClosed();
    };

    struct Case
    {
        const char* name;
        juce::File destination;
    };
    const Case cases[] = {
        { "over an existing file", kept },
        { "to a new file", disk.getFolder().getChildFile ("new take.wav") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Noted before the export, since it decides whether the question about overwriting has to
        // be asked: yes for the existing file, no for the new one.
        const auto existed = c.destination.exists();
        press (character ('e', juce::ModifierKeys::ctrlModifier));
        auto* popup = waitForRatePopup();
        ASSERT_NE (popup, nullptr);
        {
            // Both helpers must be in place before the click. The question about overwriting comes
            // up while the dialog is still open, so without this one the dialog would wait on.
            OverwriteAnswer overwrite;
            qv_test::FileDialogAnswer answer (c.destination, "Save");
            window->click (*popupButton (*popup, "Export"));
            EXPECT_TRUE (qv_test::waitFor ([&] { return answer.wasAnswered(); }, 60000)) << "the destination is asked for";
            EXPECT_EQ (overwrite.wasAsked(), existed);
        }
        showsFailure ("could not be written to " + c.destination.getFullPathName(), "10_export_not_written");
        EXPECT_EQ (kept.loadFileAsString(), yesterday) << "the file that was there is as it was";
        // Exactly one file may remain in either case. A temporary file beside the target, or part
        // of the new take, would make the list longer.
        const auto onDisk = disk.getFolder().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
        EXPECT_EQ (onDisk, juce::Array<juce::File> { kept }) << "and nothing half written is left beside it";
    }

    // With the export cache itself on a full disk nothing can be rendered: no destination is
    // asked for and the user is told.
    const qv_test::SmallDisk cache (FileExporter::getExportCacheFolder(), 64);
    // The first small disk could be mounted, so here a failure is an error and no reason to skip.
    ASSERT_TRUE (cache.isMounted());
    press (character ('e', juce::ModifierKeys::ctrlModifier));
    auto* popup = waitForRatePopup();
    ASSERT_NE (popup, nullptr);
    {
        // Has to stay alive while the failure is awaited, so that a file dialog opened at any time
        // before the alert would be answered and noticed.
        qv_test::FileDialogAnswer answer (disk.getFolder().getChildFile ("never.wav"), "Save");
        window->click (*popupButton (*popup, "Export"));
        showsFailure ("could not be rendered", "11_export_not_rendered");
        EXPECT_FALSE (answer.wasAnswered());
    }
}

// Mouse edits on the pauses lane of a long recording, exported at once: the export waits for
// the edited chunks' processing, so each edit is heard in the file; after Ctrl+Z undid them
// all, the export is the one from before them.
TEST_F (StandaloneEditor, anExportRightAfterMouseEditsHearsEachEditAndUndoingThemAllBringsTheFirstExportBack)
{
    juce::String text;
    const char* sentences[] = { "Well, here we are.", "Seven silly swans sang softly.", "Then nobody minded at all.",
                                "The quick brown fox jumped over the lazy dog.", "A rainy morning in the old town." };
    // Five sentences in turn, forty in all, so each is spoken eight times. This makes the
    // recording long enough to zoom into and still have five pauses in view.
    for (int i = 0; i < 40; ++i)
        text << sentences[i % 5] << " ";
    const auto spoken = home().getChildFile ("spoken.wav");
    ASSERT_TRUE (qv_test::audio::speak (text, spoken)) << "espeak-ng gave no speech";
    // A room's faint hiss under the voice, so that what the pauses are turned down to is heard.
    double rate = 0.0;
    auto take = qv_test::audio::readFile (spoken, &rate);
    // The noise is made one second longer than the speech, so there are enough samples to add over
    // the whole take. At 0.004 it lies about 48 dB below full scale: faint, but measurable once a
    // pause no longer turns it down.
    take.addFrom (0, 0, qv_test::audio::noise (rate, take.getNumSamples() / rate + 1.0, 0.004f), 0, 0, take.getNumSamples());
    const auto recording = home().getChildFile ("long take.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (recording, take, rate));
    importAndAnalyse (recording);
    if (HasFatalFailure())
        return;

    // Counts up, so every export gets a new file and none has to be overwritten.
    int exports = 0;
    const auto exportNow = [&]
    {
        const auto destination = home().getChildFile ("export " + juce::String (++exports) + ".wav");
        EXPECT_TRUE (exportTo (destination, 60000));
        return qv_test::audio::readFile (destination);
    };
    const auto before = exportNow();
    ASSERT_EQ (before.getNumSamples(), take.getNumSamples());

    // The pauses lane, zoomed in on the first seconds.
    auto& timeline = editor->getWorkspace().getTimeline();
    press (character ('3'));
    for (int i = 0; i < 4; ++i)
    {
        press (character ('+'));
        runFor (300);
    }
    runFor (500);
    auto& track = *timeline.getLaneTrack ((int) LaneId::pauses);
    // Taken once after the zoom has settled. The mapping made from it serves all the clicks and
    // drags below, so the view must not scroll or zoom until they are done.
    const auto span = timeline.visibleRange();
    std::vector<SpotRef> applied;
    // Only pauses that are turned down and in view can be edited by mouse. The last second of the
    // view is left out, so that the third pause has room to grow.
    for (const auto& p : pauses())
        if (pauseAt (p)->state == bq_ui::SpotModel::active && pauseAt (p)->start > span.start && pauseAt (p)->end < span.end - 1.0)
            applied.push_back (p);
    // Four are edited and the fifth is left alone for comparison.
    ASSERT_GE (applied.size(), 5u) << "turned-down pauses in view";
    // Copied before the first edit, since the levels below are measured where the pauses used to
    // be.
    std::vector<bq_ui::SpotModel> original;
    for (const auto& p : applied)
        original.push_back (*pauseAt (p));
    const bq_ui::timeline::TimeMapping mapping { span.start, span.end, (double) span.width };
    // Works out the bar from the pause as it is now, so a place asked for after an edit takes that
    // edit into account. The pause must still exist.
    const auto bar = [&] (const SpotRef& p) { return bq_ui::timeline::spotBarRect (*pauseAt (p), mapping, (float) track.getHeight()); };
    // Multiplying before dividing makes the steps reach the end: 12 pixels give 1, 2, 3, 4, 6 and
    // so on up to 12, while dividing first would stop at 10.
    const auto drag = [&] (juce::Point<int> from, juce::Point<int> by)
    {
        window->pressMouse (track, from);
        for (int step = 1; step <= 10; ++step)
            window->dragMouse (track, from + by * step / 10);
        window->releaseMouse (track, from + by);
        runFor (100);
    };

    // The first two pauses, Shift-clicked together, raised by a drag up on one of them; the
    // third made longer at its end; the fourth removed.
    window->click (track, bar (applied[0]).getCentre().toInt());
    window->click (track, bar (applied[1]).getCentre().toInt(), juce::ModifierKeys::shiftModifier);
    ASSERT_EQ (editor->getViewState().getSelectedSpots().size(), 2u) << "Shift-click adds a pause";
    drag (bar (applied[0]).getCentre().toInt(), { 0, -120 }); // up by the lane's whole depth: not turned down
    window->click (track, bar (applied[2]).getCentre().toInt());
    // The bar is read once, so both coordinates of the grip come from the same rectangle. The drag
    // takes hold 2 pixels past the right end and moves 12 pixels on.
    const auto third = bar (applied[2]);
    drag ({ (int) third.getRight() + 2, (int) third.getCentreY() }, { 12, 0 });
    window->click (track, bar (applied[3]).getCentre().toInt());
    runFor (300); // as a user's key comes after the click has chosen the pause, on a slow build too
    ASSERT_EQ (editor->getViewState().getSelectedSpots(), std::vector<SpotRef> { applied[3] }) << "the click chose the fourth pause";
    ASSERT_TRUE (press (juce::KeyPress (juce::KeyPress::deleteKey)));
    // The edits reach the timeline's model asynchronously, as the analysis sends it anew.
    ASSERT_TRUE (qv_test::waitFor ([&] { return ! pauseAt (applied[3]).has_value(); }, 5000)) << "Delete removed the fourth pause";
    window->moveMouseAway();
    window->snapshot (screenshot ("12_pauses_edited_by_mouse"));

    // Both pauses must have risen, although the drag held only the first of them: a drag moves all
    // the chosen pauses.
    ASSERT_GT (pauseAt (applied[0])->valueDb, original[0].valueDb);
    ASSERT_GT (pauseAt (applied[1])->valueDb, original[1].valueDb);
    // The stretch between the old and the new end, which was not turned down before. At 30 pixels
    // a second, for example, the drag of 12 pixels adds 0.4 s.
    const auto lengthened = juce::Range<double> (original[2].end, pauseAt (applied[2])->end);
    ASSERT_GT (lengthened.getLength(), 0.3) << "the edge drag made the third pause longer";

    const auto edited = exportNow();
    ASSERT_EQ (edited.getNumSamples(), take.getNumSamples());
    // Measures the middle 40 percent of a span on the first channel: for 2.0 to 3.0 s that is 2.3
    // to 2.7 s. Complete silence gives -200 dB, so the comparisons still have a number to work
    // with.
    const auto level = [&] (const juce::AudioBuffer<float>& audio, juce::Range<double> seconds)
    {
        // The middle of the span: the pauses' fades reach into their edges.
        const auto margin = seconds.getLength() * 0.3;
        const auto first = (int) ((seconds.getStart() + margin) * rate), last = (int) ((seconds.getEnd() - margin) * rate);
        return juce::Decibels::gainToDecibels (audio.getRMSLevel (0, first, last - first), -200.0f);
    };
    const auto spanOf = [] (const bq_ui::SpotModel& p) { return juce::Range<double> (p.start, p.end); };
    // 6 dB is about twice the amplitude, far more than two renderings of the same sound would
    // differ by.
    for (int i : { 0, 1 })
        EXPECT_GT (level (edited, spanOf (original[(size_t) i])), level (before, spanOf (original[(size_t) i])) + 6.0f) << "raised pause " << i;
    EXPECT_LT (level (edited, lengthened), level (before, lengthened) - 6.0f) << "the lengthened part is turned down";
    EXPECT_GT (level (edited, spanOf (original[3])), level (before, spanOf (original[3])) + 6.0f) << "the removed pause";
    // The control: only the edited places may change, so an export that is louder or softer as a
    // whole fails here.
    EXPECT_NEAR (level (edited, spanOf (original[4])), level (before, spanOf (original[4])), 1.0f) << "the pause left alone";

    // Three undos for four changed pauses, since raising the first two together was one edit.
    for (int undo = 0; undo < 3; ++undo)
        press (character ('z', juce::ModifierKeys::ctrlModifier));
    ASSERT_TRUE (qv_test::waitFor (
        [&]
        {
            // The list of pauses could match before all the values have arrived, so one pause from
            // each of the three edits is looked at.
            const auto third = pauseAt (applied[2]), first = pauseAt (applied[0]);
            return pauseAt (applied[3]).has_value() && third.has_value() && third->end == original[2].end && first.has_value()
                   && first->valueDb == original[0].valueDb;
        },
        5000))
        << "the three undos reached the timeline";
    ASSERT_FALSE (canUndo()) << "three edits, three undos";
    const auto undone = exportNow();
    ASSERT_EQ (undone.getNumSamples(), take.getNumSamples());
    // Covers the four edited pauses at their old places. The stretch added to the third lies
    // outside them and is measured separately below.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (level (undone, spanOf (original[i])), level (before, spanOf (original[i])), 1.0f) << "pause " << i;
    EXPECT_NEAR (level (undone, lengthened), level (before, lengthened), 1.0f);
}

// The user removes a pause after the recording was deleted from disk (an external drive
// unplugged, a clean-up elsewhere). The window reads the recording through the file it
// opened, so the edited chunk is processed again all the same, and the export holds the edit
// (it read the recording by its name, and the edit could never be processed).
TEST_F (StandaloneEditor, anEditAfterTheRecordingWasDeletedIsProcessedFromTheFileTheWindowOpened)
{
    const auto spoken = home().getChildFile ("spoken.wav");
    ASSERT_TRUE (qv_test::audio::speak ("Well, here we are. Seven silly swans sang softly. Then nobody minded at all.", spoken))
        << "espeak-ng gave no speech";
    double rate = 0.0;
    auto take = qv_test::audio::readFile (spoken, &rate);
    // The hiss is what the edit can be heard by: a removed pause no longer turns it down, so it
    // returns in that place.
    take.addFrom (0, 0, qv_test::audio::noise (rate, take.getNumSamples() / rate + 1.0, 0.004f), 0, 0, take.getNumSamples());
    const auto recording = home().getChildFile ("take.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (recording, take, rate));
    importAndAnalyse (recording);
    if (HasFatalFailure())
        return;

    // Exported while the recording still exists, as the state without the edit.
    const auto first = home().getChildFile ("first.wav");
    ASSERT_TRUE (exportTo (first, 60000));
    const auto before = qv_test::audio::readFile (first);
    ASSERT_EQ (before.getNumSamples(), take.getNumSamples());

    // On Linux this removes only the name. A program that already has the file open can go on
    // reading it.
    ASSERT_TRUE (recording.deleteFile());
    EXPECT_TRUE (press (juce::KeyPress ('3', {}, '3')));
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::rightKey)));
    runFor (300);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::backspaceKey)));
    runFor (300);
    // The undo button is enough to show that the edit was accepted. Whether it was also processed
    // is left to the export below.
    ASSERT_TRUE (canUndo()) << "the pause was removed";

    const auto second = home().getChildFile ("second.wav");
    // Answered only when the export has come as far as asking for a destination, which leaves the
    // changed chunk up to a minute to be processed.
    ASSERT_TRUE (exportTo (second, 60000));
    const auto after = qv_test::audio::readFile (second);
    ASSERT_EQ (after.getNumSamples(), before.getNumSamples());
    // Here the difference has to be above the limit: two exports that agree within 0.001 would
    // mean that the removal never reached the sound.
    float largest = 0.0f;
    for (int i = 0; i < after.getNumSamples(); ++i)
        largest = juce::jmax (largest, std::abs (after.getSample (0, i) - before.getSample (0, i)));
    EXPECT_GT (largest, 1.0e-3f) << "the export holds the edit";
    runFor (500);
    // Looked for after another half second, so that a warning raised late would be found as well.
    EXPECT_EQ (qv_test::findAlertWindow ("Some edits are not in the export"), nullptr);
}
