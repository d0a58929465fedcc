/*
 * Drives the real processor and editor through a test window, with mouse, keys and file drops, and
 * compares what the timeline, the view state and the dialogs then hold. The first test is one long
 * chain in which later steps build on the state left by earlier ones, so their order matters. The
 * second drops three files that must be refused on one editor. Results that arrive through the
 * message loop are polled with a time limit, and the fixture takes editor and processor down in a
 * fixed order.
 */
#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/ui/editor/shell/AudioProcessorEditor.h>
#include <Brisquel/ui/editor/shell/Shell.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/timeline/view/TimelineView.h>

#include "MessageLoopWaits.h"

#include <gtest/gtest.h>
#include <support/AlertWindows.h>
#include <support/GuiTestWindow.h>
#include <support/TempHome.h>
#include <support/TestEnvironment.h>
#include <support/TestAudio.h>

// The whole job in the standalone program's window: a spoken recording dropped on the
// editor is analysed, shown, and a detected spot is removed with the keyboard and brought
// back with undo. Screenshots of every step go to the build tree.
namespace
{
using bq2::editor::AnalysisBoxState;

juce::File screenshot (const juce::String& name)
{
    return qv_test::getScreenshotFolder ("bq_ui_editor_end_to_end_tests").getChildFile (name + ".png");
}

using editor_test::runFor;

// Asks for the current view model on every call, so it can be polled while edits are applied.
// Before there is a view model the list is empty, which lets a caller compare without a null
// check.
std::vector<bq_ui::SpotRef> laneSpots (AudioProcessorEditor& editor, bq_ui::LaneId lane)
{
    const auto vm = editor.getWorkspace().getTimelineModel().currentViewModel();
    return vm != nullptr ? vm->spotRefsOfLane ((int) lane) : std::vector<bq_ui::SpotRef> {};
}
} // namespace

class EditorEndToEnd : public qv_test::TempHomeTest
{
protected:
    // The editor was made from the processor's instance controller, so it goes first. The base
    // class follows when neither object exists any more. This also runs after an ASSERT has left
    // the test body early.
    void TearDown() override
    {
        editor.reset();
        processor.reset();
        TempHomeTest::TearDown();
    }

    // Declared before the editor so that, even without TearDown, the members are destroyed in the
    // same order: editor first, then processor.
    std::unique_ptr<AudioProcessor> processor;
    std::unique_ptr<AudioProcessorEditor> editor;
};

TEST_F (EditorEndToEnd, aDroppedRecordingIsAnalysedShownAndItsSpotsEditedWithKeys)
{
    // The file lies in the test's temporary home, and the space in its name takes the path
    // handling along.
    const auto wav = home().getChildFile ("spoken take.wav");
    // Several sentences are needed: the steps below select the second pause and then expect the
    // first one to take over the selection.
    ASSERT_TRUE (qv_test::audio::speak ("Well, here we are. Seven silly swans sang softly. Then the quick brown fox jumped over the lazy "
                                        "dog, and nobody minded at all.",
                                        wav))
        << "espeak-ng gave no speech";

    bq2::editor::EditorDialogs::setFactory (nullptr);
    processor = std::make_unique<AudioProcessor> (HostWrapper::standalone);
    editor = std::make_unique<AudioProcessorEditor> (processor->getInstanceController());
    // The window is a local and the editor a member, so the window is gone before TearDown deletes
    // the editor it shows.
    qv_test::GuiTestWindow window (*editor, 1280, 780);
    auto& workspace = editor->getWorkspace();
    auto& timeline = workspace.getTimeline();
    window.moveMouseAway(); // the screenshots show no hover of their own
    runFor (300);

    // Nothing open: the voice area says what to do, the inspector stays away.
    EXPECT_EQ (workspace.getModeModel().kind, bq2::editor::EmptyKind::dropFile);
    EXPECT_TRUE (workspace.getVoiceMessage().isVisible());
    EXPECT_FALSE (workspace.isInspectorWanted());
    ASSERT_NE (timeline.getLaneHeader ((int) bq_ui::LaneId::pauses), nullptr);
    EXPECT_FALSE (timeline.getLaneHeader ((int) bq_ui::LaneId::pauses)->isEnabled()) << "nothing to switch or hear yet";
    window.snapshot (screenshot ("1_empty"));

    // The drop, as the window delivers it.
    const juce::StringArray dropped { wav.getFullPathName() };
    // The three calls follow the order in which JUCE delivers a drag: the question whether the
    // files are wanted, the entry, then the drop. The screenshot in between needs the state after
    // the entry.
    ASSERT_TRUE (workspace.isInterestedInFileDrag (dropped));
    workspace.fileDragEnter (dropped, 600, 300);
    runFor (100);
    window.snapshot (screenshot ("2_dragging_over"));
    workspace.filesDropped (dropped, 600, 300);
    ASSERT_TRUE (qv_test::waitFor ([&] { return ! workspace.getTimelineModel().clips.empty(); }, 10000)) << "the file opened";
    EXPECT_EQ (workspace.getModeModel().kind, bq2::editor::EmptyKind::none);
    EXPECT_TRUE (timeline.getLaneHeader ((int) bq_ui::LaneId::pauses)->isEnabled());

    const auto& box = editor->getShell().getAnalysisBox();
    // The running state passes by while the wait is going on, so it is caught inside the polled
    // condition. The flag keeps the picture to the first sighting and is checked afterwards.
    bool sawProgress = false;
    ASSERT_TRUE (qv_test::waitFor (
        [&]
        {
            if (box.getState().kind == AnalysisBoxState::kindRunning && ! sawProgress)
            {
                sawProgress = true;
                window.snapshot (screenshot ("3_analysing"));
            }
            // A failure ends the wait too. The check below then reports its details at once,
            // instead of the test sitting out the full four minutes.
            return box.getState().kind == AnalysisBoxState::kindComplete || box.getState().kind == AnalysisBoxState::kindFailed;
        },
        240000))
        << "analysis ended";
    ASSERT_EQ (box.getState().kind, AnalysisBoxState::kindComplete) << box.getState().details;
    EXPECT_TRUE (sawProgress) << "progress showed while it ran";
    runFor (500);

    // Voice, level, spectrum and spots reach the timeline.
    const auto& shown = timeline.getModel();
    ASSERT_EQ (shown.clips.size(), 1u);
    // A reference into the timeline's current model, good for the checks that follow directly.
    // Later steps fetch the model again.
    const auto& clip = shown.clips[0];
    EXPECT_FALSE (clip.inputWaveform.empty());
    EXPECT_FALSE (clip.outputWaveform.empty());
    EXPECT_GT (bq_ui::peakInRange (clip.inputWaveform, { 0.5, 2.5 }), 0.05f) << "the voice is drawn";
    EXPECT_FALSE (clip.spectrumBlocks.empty());
    EXPECT_TRUE (bq_ui::timeline::percentilesOf (clip.inputLevels).has_value()) << "the level colours";
    ASSERT_NE (clip.viewModel, nullptr);
    EXPECT_FALSE (clip.viewModel->rideCurve.empty()) << "the level ride";
    // A copy of the refs as they are before any edit; the removal and the undo below are both
    // measured against it.
    const auto pauses = laneSpots (*editor, bq_ui::LaneId::pauses);
    ASSERT_GE (pauses.size(), 2u) << "the speech has pauses";
    window.moveMouseAway();
    runFor (300);
    window.snapshot (screenshot ("4_analysed"));

    // The view settings open from the zoom row and close with Escape.
    juce::Component* viewButton = nullptr;
    // The button is found by its title, taken from the same text table as the program's own, so a
    // change of wording does not break the search.
    for (auto* child : timeline.getZoomRow()->getChildren())
        if (child->getTitle() == bq2::text::get (bq2::text::TextId::viewSettings))
            viewButton = child;
    ASSERT_NE (viewButton, nullptr);
    window.click (*viewButton);
    runFor (400);
    ASSERT_TRUE (workspace.getViewSettingsPopover().isOpen());
    window.snapshot (screenshot ("4b_view_settings"));
    // The result of pressKey counts as well: the editor has to take the key, not just close the
    // popover.
    EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    runFor (300);
    EXPECT_FALSE (workspace.getViewSettingsPopover().isOpen());

    // Open the pauses lane from its header, then click the second pause on its track.
    auto* header = timeline.getLaneHeader ((int) bq_ui::LaneId::pauses);
    auto* track = timeline.getLaneTrack ((int) bq_ui::LaneId::pauses);
    ASSERT_NE (header, nullptr);
    ASSERT_NE (track, nullptr);
    window.click (*header, { 40, header->getHeight() / 2 });
    runFor (100);
    ASSERT_EQ (editor->getViewState().getSelectedLane(), bq_ui::LaneId::pauses);

    // A ref is kept rather than a pointer to the spot, because it can still be looked up after the
    // model has been replaced.
    const auto target = pauses[1];
    // The timeline's model as it is now: the one read above is replaced whenever it changes.
    ASSERT_EQ (timeline.getModel().clips.size(), 1u);
    const auto viewModel = timeline.getModel().clips[0].viewModel;
    ASSERT_NE (viewModel, nullptr);
    const auto* pauseLane = viewModel->findLane ((int) bq_ui::LaneId::pauses);
    ASSERT_NE (pauseLane, nullptr);
    const auto* item = pauseLane->findSpot (target);
    ASSERT_NE (item, nullptr);
    const auto span = timeline.visibleRange();
    // Maps the middle of the pause to a pixel by its share of the visible range. With 0 to 10 s
    // shown over 1000 pixels, a pause from 2.0 to 2.4 s has its middle at 2.2 s and is clicked at
    // x = 220.
    const auto x = (int) std::lround (((item->start + item->end) * 0.5 - span.start) / (span.end - span.start) * span.width);
    window.click (*track, { x, track->getHeight() / 2 });
    runFor (200);
    ASSERT_EQ (editor->getViewState().getSelectedSpots(), std::vector<bq_ui::SpotRef> ({ target })) << "the click selected the pause";
    window.moveMouseAway();
    runFor (300);
    window.snapshot (screenshot ("5_pause_selected"));

    // No explicit focus: the click on the lane left the keys with the editor, as for a user.
    EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::deleteKey)));
    // Waits for this very pause to disappear. The count checked afterwards shows that no other
    // pause went with it.
    ASSERT_TRUE (qv_test::waitFor (
        [&]
        {
            const auto now = laneSpots (*editor, bq_ui::LaneId::pauses);
            return std::find (now.begin(), now.end(), target) == now.end();
        },
        5000))
        << "Delete removed the pause";
    EXPECT_EQ (laneSpots (*editor, bq_ui::LaneId::pauses).size(), pauses.size() - 1);
    // The removed pause was at index 1, and the selection moves to the one before it, at index 0.
    EXPECT_EQ (editor->getViewState().getSelectedSpots(), std::vector<bq_ui::SpotRef> ({ pauses[0] })) << "its neighbour is selected";
    runFor (300);
    window.snapshot (screenshot ("6_pause_removed"));

    EXPECT_TRUE (window.pressKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    // The whole list is compared, so undo has to restore the same ref at the same place, not
    // merely the number of pauses.
    ASSERT_TRUE (qv_test::waitFor ([&] { return laneSpots (*editor, bq_ui::LaneId::pauses) == pauses; }, 5000)) << "undo brought it back";
    runFor (300);
    window.snapshot (screenshot ("7_undone"));

    // A drag on the ruler sets the loop, through the standalone player.
    auto* ruler = timeline.getRuler();
    ASSERT_NE (ruler, nullptr);
    const int from = ruler->getWidth() / 4, to = ruler->getWidth() * 3 / 5, y = ruler->getHeight() / 2;
    // The expected times come from the timeline's own mapping and are read before the drag starts,
    // so they do not depend on what the drag changes.
    const auto expectedStart = timeline.timeAtX ((float) from), expectedEnd = timeline.timeAtX ((float) to);
    window.pressMouse (*ruler, { from, y });
    for (int x = from; x <= to; x += 20)
        window.dragMouse (*ruler, { x, y });
    // The steps of 20 pixels can stop short of the end: on a ruler 1000 wide they run from 250 to
    // 590, and this move covers the last 10 to 600.
    window.dragMouse (*ruler, { to, y });
    window.releaseMouse (*ruler, { to, y });
    // The loop goes by way of the player and comes back to the editor later, so it is waited for.
    // The timeline is checked on its own afterwards, since it could miss a loop the editor already
    // knows.
    ASSERT_TRUE (qv_test::waitFor ([&] { return editor->getShownLoop().hasRange && editor->getShownLoop().enabled; }, 3000)) << "the loop is on";
    EXPECT_NEAR (editor->getShownLoop().start, expectedStart, 0.05);
    EXPECT_NEAR (editor->getShownLoop().end, expectedEnd, 0.05);
    ASSERT_TRUE (timeline.getLoop().has_value()) << "and the timeline shows it";
    EXPECT_NEAR (timeline.getLoop()->start, expectedStart, 0.05);
    window.moveMouseAway();
    runFor (300);
    window.snapshot (screenshot ("8_loop"));

    // Opening the breaths lane shows its tip once; "Got it" puts it away for good.
    auto* spotsHeader = timeline.getLaneHeader ((int) bq_ui::LaneId::spots);
    ASSERT_NE (spotsHeader, nullptr);
    window.click (*spotsHeader, { 40, spotsHeader->getHeight() / 2 });
    runFor (300);
    auto& tip = workspace.getTipCard();
    ASSERT_EQ (tip.getTipKind(), std::optional<int> ((int) bq_ui::FixKind::breaths));
    EXPECT_TRUE (tip.isShowing());
    window.moveMouseAway();
    runFor (300);
    window.snapshot (screenshot ("9_tip"));
    window.click (tip.getGotItButton());
    runFor (300);
    EXPECT_FALSE (tip.getTipKind().has_value());
    // Closing the card is not enough: the view settings must also remember the tip, or it could
    // come up again.
    EXPECT_TRUE (editor->getViewSettings().hasSeenTip (bq_ui::FixKind::breaths)) << "kept with the view settings";

    // With the Level lane open, dragging up on the voice raises the ride there; undo lowers it.
    auto* levelHeader = timeline.getLaneHeader ((int) bq_ui::LaneId::level);
    ASSERT_NE (levelHeader, nullptr);
    window.click (*levelHeader, { 40, levelHeader->getHeight() / 2 });
    runFor (200);
    auto* voice = timeline.getVoice();
    ASSERT_NE (voice, nullptr);
    // The stroke starts in the middle of the voice, and the ride is read at the time under that
    // same x, where the stroke must have its effect.
    const juce::Point<int> press { voice->getWidth() / 2, voice->getHeight() / 2 };
    const auto t = timeline.timeAtX ((float) press.x);
    // Reads the curve from the model anew on every call, because an edit replaces it. Where the
    // curve has no value it counts as 0. The model must still hold its clip, as clips[0] is not
    // checked.
    const auto rideAt = [&] { return bq_ui::timeline::curveValueAt (timeline.getModel().clips[0].viewModel->rideCurve, t).value_or (0.0f); };
    const auto rideBefore = rideAt();
    window.moveMouse (*voice, press);
    window.pressMouse (*voice, press);
    // Eight moves of 5 pixels, up to 40. Upwards means a falling y, hence the minus sign.
    for (int dy = 5; dy <= 40; dy += 5)
        window.dragMouse (*voice, press.translated (0, -dy));
    window.releaseMouse (*voice, press.translated (0, -40));
    // Asks for a rise of more than 1 rather than an exact value, so the test does not depend on
    // how many pixels make up one unit.
    ASSERT_TRUE (qv_test::waitFor ([&] { return rideAt() > rideBefore + 1.0f; }, 5000)) << "the ride rose under the stroke";
    window.moveMouseAway();
    runFor (300);
    window.snapshot (screenshot ("10_ride_stroke"));
    EXPECT_TRUE (window.pressKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    // The curve holds floats, so the return to the old value is checked within 0.01.
    ASSERT_TRUE (qv_test::waitFor ([&] { return std::abs (rideAt() - rideBefore) < 0.01f; }, 5000)) << "undo put it back";
}


TEST_F (EditorEndToEnd, aDroppedFileItCannotOpenIsRefusedInWordsThatFitTheFile)
{
    const auto six = home().getChildFile ("six_ch.wav");
    // One second of a sine in six channels: a valid WAV whose channel count is the reason for the
    // refusal, and the message has to name the 6.
    ASSERT_TRUE (qv_test::audio::writeWav (six, qv_test::audio::sine (44100.0, 1.0, 440.0, 0.5f, 6), 44100.0));

    // A true WAV in a variant the reader does not take: 0.1 s of mono 64-bit floats.
    const auto float64 = home().getChildFile ("float64.wav");
    ASSERT_TRUE (qv_test::audio::writeWav64BitFloat (float64, qv_test::audio::sine (44100.0, 0.1, 440.0), 44100.0));

    const auto text = home().getChildFile ("notes.wav");
    // The name promises audio and the content is plain text, so this file can be refused only
    // after looking inside it.
    ASSERT_TRUE (text.replaceWithText ("just some text, not audio"));

    struct Case
    {
        juce::File file;
        juce::String shown;
        const char* screenshot;
    };
    // The alert's whole description is compared, so a changed title breaks the test as much as a
    // changed message.
    const Case cases[] = {
        { six, "File Not Opened. Error: More than 2 channels (6): six_ch.wav", "six_channels_refused" },
        { float64, "File Not Opened. Error: Brisquel could not open \"float64.wav\": it is a 64-bit float WAV; "
                   "Brisquel reads integer and 32-bit float WAVs.", "float64_refused" },
        { text, "File Not Opened. Error: Brisquel could not open \"notes.wav\": its content is not the audio format its "
                "name says.", "text_as_wav_refused" },
    };

    bq2::editor::EditorDialogs::setFactory (nullptr);
    processor = std::make_unique<AudioProcessor> (HostWrapper::standalone);
    editor = std::make_unique<AudioProcessorEditor> (processor->getInstanceController());
    qv_test::GuiTestWindow window (*editor, 1280, 780);
    auto& workspace = editor->getWorkspace();
    window.moveMouseAway();
    runFor (300);

    // All three files go to the same editor, so every refusal must also leave it able to take the
    // next drop.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        const juce::StringArray dropped { c.file.getFullPathName() };
        // The drag is welcome even for these files; the refusal comes when the file is opened
        // after the drop.
        ASSERT_TRUE (workspace.isInterestedInFileDrag (dropped));
        workspace.fileDragEnter (dropped, 600, 300);
        workspace.filesDropped (dropped, 600, 300);

        juce::AlertWindow* alert = nullptr;
        // The condition stores the alert it finds, so the pointer is ready once the wait succeeds.
        // If none appears, the ASSERT leaves the test before the pointer is used.
        ASSERT_TRUE (qv_test::waitFor ([&] { return (alert = qv_test::findAlertWindow()) != nullptr; }, 10000)) << "the refusal is shown";
        runFor (200);
        EXPECT_EQ (alert->getDescription(), c.shown);

        // The alert is a window of its own and would be missing from a picture of the editor's
        // window, so it is drawn directly.
        const auto picture = alert->createComponentSnapshot (alert->getLocalBounds());
        juce::PNGImageFormat png;
        juce::FileOutputStream out (screenshot (c.screenshot));
        // A juce::FileOutputStream on an existing file starts at its end. Without going back to 0
        // and truncating, a second run would append its picture to the old one. If the file cannot
        // be opened, the picture is left out and the test goes on.
        if (out.openedOk() && out.setPosition (0) && out.truncate().wasOk())
            png.writeImageToStream (picture, out);

        // Nothing was opened or analysed: the voice area still asks for a file.
        EXPECT_TRUE (workspace.getTimelineModel().clips.empty());
        EXPECT_EQ (workspace.getModeModel().kind, bq2::editor::EmptyKind::dropFile);

        // Closes the alert as a user's answer would, and the loop then gets time to remove it. The
        // check after that matters for the next round, which could otherwise find this alert and
        // compare the wrong text.
        alert->exitModalState (0);
        runFor (200);
        EXPECT_EQ (qv_test::findAlertWindow(), nullptr);
    }
}
