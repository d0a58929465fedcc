/*
 * Drives a standalone editor from outside and checks what the window, the transport and the
 * settings show for it. A test builds a Standalone, which holds the processor and its editor, puts
 * the editor in a GuiTestWindow, and usually opens a generated WAV through WindowDrag. Some tests
 * add a SoundCard, whose thread pulls audio blocks while the test thread runs the message loop.
 * Results arrive through that loop, so checks poll with waitFor or let time pass with runFor.
 * Construction order matters, because locals are destroyed in reverse: the window goes first, then
 * the card's thread stops, then the editor and processor go.
 */
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/processor/instance/InstanceController.h>
#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/settings/SettingsKeys.h>
#include <Brisquel/standalone/audio/StandaloneAudioDevices.h>
#include <Brisquel/standalone/controller/StandaloneController.h>
#include <Brisquel/ui/editor/shell/AudioProcessorEditor.h>
#include <Brisquel/ui/editor/shell/HelpBar.h>
#include <Brisquel/ui/editor/view/ViewSettings.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/timeline/view/TimelineView.h>
#include <Brisquel/ui/top_bar/TopBarFill.h>

#include <qv_dsp/playback/PlayHeadState.h>

#include <gtest/gtest.h>
#include <support/AlertWindows.h>
#include <support/GuiTestWindow.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <support/TempHome.h>
#include <support/TestEnvironment.h>

// What the editor wires up around its parts, tried in a real window as the standalone
// program shows it: drags arriving through the window, clicks and keys, the settings file.
namespace
{
using bq2::editor::EditorDialogs;

juce::File screenshot (const juce::String& name)
{
    return qv_test::getScreenshotFolder ("bq_ui_editor_shell_window_tests").getChildFile ("wiring_" + name + ".png");
}

// Keeps the message loop running for the whole time. It suits checks that something did not
// happen, where waiting for a condition would have nothing to wait for.
void runFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Writes mono 16-bit audio at 48 kHz that switches between silence and tone every 12000 samples, a
// quarter of a second. Samples 0 to 11999 give 0 % 2 = 0 and are silent, 12000 to 23999 give 1 and
// sound, so 2.0 seconds hold four silent and four sounding stretches.
void writeTone (const juce::File& file, double seconds)
{
    juce::AudioBuffer<float> buffer (1, (int) (48000 * seconds));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.3f * std::sin ((float) i * 0.05f) * (float) ((i / 12000) % 2));
    juce::WavAudioFormat format;
    // The writer takes over the stream once it is created. Its destruction at the end of this
    // function completes the WAV header and closes the file, so callers can open the file as soon
    // as the function returns.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    // A failed ASSERT leaves this helper only; the calling test carries on with its next line.
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** The standalone editor with the start-up popups kept away (the consent question would
    come over the window after five seconds). */
struct Standalone
{
    Standalone()
    {
        EditorDialogs::setFactory (nullptr);
        ApplicationSettings::getInstance()->setValue (SettingsKeys::cookieChoiceSelected, true);
        // Built last, so the editor already finds the dialog factory cleared and the consent
        // choice marked as made.
        editor = std::make_unique<AudioProcessorEditor> (processor.getInstanceController());
    }
    ~Standalone()
    {
        // The editor works on the processor's instance controller, so it has to go while the
        // processor still exists.
        editor.reset();
        // The settings file is shared by this program's tests.
        ApplicationSettings::getInstance()->setValue (SettingsKeys::cookieChoiceSelected, consentBefore);
    }

    // Holds only while the processor's parent is a StandaloneController, which is why the
    // processor below is created for the standalone wrapper.
    StandaloneController& controller() { return *dynamic_cast<StandaloneController*> (processor.getParent()); }
    // A playhead without a position counts as 0 seconds. At a sample rate of 48000, a position of
    // 72000 samples reads as 1.5.
    double playheadSeconds()
    {
        const auto samples = controller().getPlayHeadState()->getTimeInSamples();
        return (double) samples.value_or (0) / controller().getSampleRate();
    }

    // Member initialisers run before the constructor body, so this reads the stored choice before
    // the constructor overwrites it with true.
    const bool consentBefore = ApplicationSettings::getInstance()->getBoolValue (SettingsKeys::cookieChoiceSelected, false);
    AudioProcessor processor { HostWrapper::standalone };
    std::unique_ptr<AudioProcessorEditor> editor;
};

/** A drag of files as the window system delivers it to the editor's window, over the
    middle of the voice area. */
struct WindowDrag
{
    WindowDrag (qv_test::GuiTestWindow& w, AudioProcessorEditor& editor, const juce::Array<juce::File>& files) : window (w)
    {
        for (const auto& f : files)
            info.files.add (f.getFullPathName());
        auto& timeline = editor.getWorkspace().getTimeline();
        // The drag position has to be in the coordinates of the window's own component, so the
        // timeline's centre is converted from the timeline's coordinates.
        info.position = window.getPeer().getComponent().getLocalPoint (&timeline, timeline.getLocalBounds().getCentre());
    }
    // True means the window would take the files. Call this before drop(), and end a drag that is
    // not dropped with leave(), so that its highlight does not last into the next one.
    bool move() { return window.getPeer().handleDragMove (info); }
    void leave() { window.getPeer().handleDragExit (info); }
    bool drop() { return window.getPeer().handleDragDrop (info); }

    qv_test::GuiTestWindow& window;
    juce::ComponentPeer::DragInfo info;
};

/** Opens the file by dropping it on the window, as a user opens a recording. */
void dropToOpen (qv_test::GuiTestWindow& window, Standalone& s, const juce::File& wav)
{
    WindowDrag drag (window, *s.editor, { wav });
    ASSERT_TRUE (drag.move());
    ASSERT_TRUE (drag.drop());
    // Works for the first file only: with a clip already in the model the condition is true at
    // once, whether or not the new file has loaded.
    ASSERT_TRUE (qv_test::waitFor ([&] { return ! s.editor->getWorkspace().getTimelineModel().clips.empty(); }, 10000)) << "the file opened";
    runFor (300);
}

/** Stands in for the sound card: asks the program for blocks at the pace of a 48 kHz device. */
struct SoundCard
{
    explicit SoundCard (AudioProcessor& p) : processor (p)
    {
        // Preparation has to finish before the thread starts, since the thread calls processBlock
        // straight away.
        processor.prepareToPlay (48000.0, 480);
        thread = std::thread ([this]
        {
            juce::AudioBuffer<float> block (2, 480);
            juce::MidiBuffer midi;
            while (! stop)
            {
                // processBlock writes its output into the same buffer, so without clearing, the
                // last block's sound would come back as input.
                block.clear();
                processor.processBlock (block, midi);
                // 480 samples at 48 kHz last 10 ms. The time spent processing comes on top of the
                // sleep, so playback runs a little slower than real time and the waits in the
                // tests need some room.
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });
    }
    ~SoundCard()
    {
        // The flag has to be set before the join, or the loop would not end. The join is needed
        // because destroying a running std::thread terminates the program, and because the thread
        // uses the processor until it returns.
        stop = true;
        thread.join();
    }

    AudioProcessor& processor;
    std::atomic<bool> stop { false };
    std::thread thread;
};

// Failure counts as settled too, so a wait ends either way; true does not mean that the analysis
// succeeded.
bool analysisSettled (AudioProcessorEditor& editor)
{
    const auto kind = editor.getShell().getAnalysisBox().getState().kind;
    return kind == bq2::editor::AnalysisBoxState::kindComplete || kind == bq2::editor::AnalysisBoxState::kindFailed;
}

// Looks at the whole desktop, so a notice left open by an earlier step or test is counted as well.
int countAlerts()
{
    int count = 0;
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        count += dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)) != nullptr ? 1 : 0;
    return count;
}

void saveAlertScreenshot (juce::AlertWindow& alert, const juce::String& name)
{
    const auto image = alert.createComponentSnapshot (alert.getLocalBounds());
    const auto file = screenshot (name);
    // FileOutputStream appends to a file that exists, so a picture from an earlier run has to go
    // first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

class EditorWiring : public qv_test::TempHomeTest
{
};

TEST_F (EditorWiring, theViewStateIsTheInstancesOpensOnTheSpectralChangeAndFollowsTheSavedChoice)
{
    // Declared outside the block because the starting value is needed again after the first
    // program is gone, both to check the next start and to put the setting back.
    bool followed = false;
    {
        Standalone s;
        qv_test::GuiTestWindow window (*s.editor, 1280, 780);
        auto& viewState = s.editor->getViewState();
        EXPECT_EQ (&viewState, &s.processor.getInstanceController()->viewState) << "one view state per instance";
        EXPECT_EQ (viewState.getShowOutput(), 1);
        EXPECT_EQ (viewState.getVoiceDetail(), 2) << "the voice row opens on the output's spectral change";

        followed = viewState.getFollowPlayhead();
        ASSERT_TRUE (window.focus (*s.editor));
        EXPECT_TRUE (window.pressKey (juce::KeyPress ('f')));
        EXPECT_EQ (viewState.getFollowPlayhead(), ! followed);

        // Closing and opening the window again shows the same state.
        viewState.setShowOutput (0);
        // The view state belongs to the processor's instance, so the reference stays valid while
        // there is no editor, and the new editor must hand out the same object.
        s.editor.reset();
        s.editor = std::make_unique<AudioProcessorEditor> (s.processor.getInstanceController());
        EXPECT_EQ (&s.editor->getViewState(), &viewState);
        EXPECT_EQ (s.editor->getViewState().getShowOutput(), 0);
    }

    // The next start (a new instance) reads the choice back from the settings.
    Standalone next;
    // Only the follow choice crosses into a new instance. The output choice was left at 0 above,
    // yet it starts at 1 again.
    EXPECT_EQ (next.editor->getViewState().getFollowPlayhead(), ! followed);
    EXPECT_EQ (next.editor->getViewState().getShowOutput(), 1);
    bq_ui::saveFollowPlayhead (ApplicationSettings::getInstance()->getPropertiesFile(), followed);
}

TEST_F (EditorWiring, aDragOfWhatCannotBeOpenedIsRefusedWhileItHovers)
{
    const auto wav = home().getChildFile ("take.wav");
    writeTone (wav, 2.0);
    const auto notes = home().getChildFile ("notes.txt");
    notes.replaceWithText ("not audio");
    const auto folder = home().getChildFile ("documents");
    // The text file lies one level down, so the folder is not empty and yet holds no audio at
    // either level.
    folder.getChildFile ("inner").createDirectory();
    folder.getChildFile ("inner/readme.txt").replaceWithText ("nothing to hear");

    Standalone s;
    qv_test::GuiTestWindow window (*s.editor, 1280, 780);
    window.moveMouseAway();
    auto& workspace = s.editor->getWorkspace();

    struct Case
    {
        const char* name;
        juce::File file;
    };
    for (const auto& c : { Case { "a text file", notes }, Case { "a folder without audio", folder } })
    {
        SCOPED_TRACE (c.name);
        WindowDrag drag (window, *s.editor, { c.file });
        EXPECT_FALSE (drag.move()) << "the window tells the dragging program that it does not take it";
        // Gives the message loop time to show a highlight, so that its absence means something.
        runFor (100);
        EXPECT_FALSE (workspace.getModeModel().hasDropMessage) << "no accept highlight";
        EXPECT_EQ (workspace.getModeModel().kind, bq2::editor::EmptyKind::dropFile);
        window.snapshot (screenshot (juce::String ("refused_") + (c.file == notes ? "text_file" : "folder")));
        drag.leave();
    }

    // The counterpart to the refusals: without it, a window that refused every drag would pass
    // too.
    WindowDrag drag (window, *s.editor, { wav });
    EXPECT_TRUE (drag.move());
    runFor (100);
    EXPECT_TRUE (workspace.getModeModel().hasDropMessage) << "an audio file is taken";
    window.snapshot (screenshot ("accepted_audio_file"));
    drag.leave();
    runFor (100);
    EXPECT_FALSE (workspace.getModeModel().hasDropMessage);
}

TEST_F (EditorWiring, clickingTheLoopWithoutAnAudioDeviceKeepsThePlayhead)
{
    const auto wav = home().getChildFile ("take.wav");
    writeTone (wav, 4.0);
    Standalone s;
    qv_test::GuiTestWindow window (*s.editor, 1280, 780);
    dropToOpen (window, s, wav);

    // A loop dragged on the ruler over its second quarter: the playhead goes to its start.
    auto* ruler = s.editor->getWorkspace().getTimeline().getRuler();
    ASSERT_NE (ruler, nullptr);
    const int y = ruler->getHeight() / 2;
    // On a ruler 1050 wide the drag goes from 315 to 525. Steps of 20 end at 515, so the release
    // at 525 sets the true end, and the later click lands at 420, inside the loop.
    const int from = ruler->getWidth() * 3 / 10, to = ruler->getWidth() / 2;
    window.pressMouse (*ruler, { from, y });
    for (int x = from; x <= to; x += 20)
        window.dragMouse (*ruler, { x, y });
    window.releaseMouse (*ruler, { to, y });
    runFor (200);
    ASSERT_TRUE (s.controller().isLoopEnabled()) << "the drag made a loop";
    const auto loopStart = s.playheadSeconds();
    // Makes sure the playhead has left the start; at 0 the later comparison could not tell staying
    // put from jumping back. The loop begins at three tenths of a 4 second file, about 1.2
    // seconds.
    EXPECT_GT (loopStart, 0.5);

    // A click on the loop switches it off; the playhead stays where it was.
    window.click (*ruler, { (from + to) / 2, y });
    runFor (200);
    EXPECT_FALSE (s.controller().isLoopEnabled());
    EXPECT_NEAR (s.playheadSeconds(), loopStart, 0.01) << "not back to 0:00";
    window.snapshot (screenshot ("loop_clicked_off"));
}

TEST_F (EditorWiring, playWithoutAnAudioOutputSaysSoAndStaysStopped)
{
    const auto wav = home().getChildFile ("take.wav");
    writeTone (wav, 2.0);
    // The program's device manager on a computer without a sound card: no device opens.
    juce::AudioDeviceManager devices;
    StandaloneAudioDevices offered (devices);

    Standalone s;
    qv_test::GuiTestWindow window (*s.editor, 1280, 780);
    dropToOpen (window, s, wav);
    auto& play = s.editor->getTopBarFill().getRow().transport.getPlayButton();

    window.click (play);
    ASSERT_TRUE (qv_test::waitFor ([] { return qv_test::findAlertWindow() != nullptr; }, 3000)) << "the user is told";
    auto* alert = qv_test::findAlertWindow();
    EXPECT_TRUE (qv_test::alertText (*alert).endsWith ("No audio output was found on this computer.")) << qv_test::alertText (*alert);
    saveAlertScreenshot (*alert, "play_without_output");
    EXPECT_FALSE (s.controller().isPlaying()) << "the transport stays stopped";
    EXPECT_FALSE (play.isPlaying()) << "the button still offers Play";

    // The play key, asked while the notice is up, does not stack a second one.
    alert->exitModalState (0);
    // The first notice is closed by the message loop, so its pointer is not used again. The count
    // must fall to 0 before the key is pressed; the 1 found afterwards is then a new notice.
    runFor (100);
    EXPECT_EQ (countAlerts(), 0);
    ASSERT_TRUE (window.focus (*s.editor));
    window.pressKey (juce::KeyPress (juce::KeyPress::spaceKey));
    runFor (200);
    EXPECT_EQ (countAlerts(), 1);
    EXPECT_FALSE (s.controller().isPlaying());
    // Closes the second notice as well, so that it does not stay on the desktop for later tests.
    if (auto* again = qv_test::findAlertWindow())
        again->exitModalState (0);
    runFor (100);
}

// At rest the editor's refresh and the transport's watch stop; whatever happens next must
// still reach the window.
TEST_F (EditorWiring, afterARestPlaybackAndANewFileStillReachTheWindow)
{
    const auto first = home().getChildFile ("take.wav");
    const auto second = home().getChildFile ("second take.wav");
    writeTone (first, 1.0);
    writeTone (second, 3.0);

    Standalone s;
    SoundCard card (s.processor);
    qv_test::GuiTestWindow window (*s.editor, 1280, 780);
    dropToOpen (window, s, first);
    ASSERT_TRUE (qv_test::waitFor ([&] { return analysisSettled (*s.editor); }, 60000));
    // Long enough for the refresh and the watch to go quiet after the analysis.
    runFor (2500);

    // Play after the rest: the transport runs, the button follows it, and the stop at the
    // file's end, which happens on the audio thread, reaches the button too.
    auto& play = s.editor->getTopBarFill().getRow().transport.getPlayButton();
    window.click (play);
    ASSERT_TRUE (qv_test::waitFor ([&] { return play.isPlaying(); }, 3000)) << "the button shows playback";
    EXPECT_TRUE (qv_test::waitFor ([&] { return s.playheadSeconds() > 0.3; }, 3000)) << "the playhead moves";
    // Both are asked in the same poll, so the wait ends only when transport and button agree.
    EXPECT_TRUE (qv_test::waitFor ([&] { return ! s.controller().isPlaying() && ! play.isPlaying(); }, 5000))
        << "the end of the file stops the transport and the button says so";
    runFor (2500);

    // A file dropped after the rest is shown and analysed.
    WindowDrag drag (window, *s.editor, { second });
    // dropToOpen would not do here, since its wait is already met by the first clip.
    ASSERT_TRUE (drag.move());
    ASSERT_TRUE (drag.drop());
    const auto& model = s.editor->getWorkspace().getTimelineModel();
    EXPECT_TRUE (qv_test::waitFor ([&] { return model.clips.size() == 1 && model.clipName (0).contains ("second"); }, 10000))
        << "the new clip replaced the first";
    // The files last 1 and 3 seconds, so a length above 2.5 can only come from the second one.
    EXPECT_TRUE (qv_test::waitFor ([&] { return model.timeRange().getLength() > 2.5; }, 5000)) << model.timeRange().getLength();
    // The box still shows the first file's finished state, so the test has to see it leave that
    // state before waiting for the end; otherwise the second wait would pass at once.
    EXPECT_TRUE (qv_test::waitFor ([&] { return ! analysisSettled (*s.editor); }, 10000)) << "the box shows the new analysis";
    EXPECT_TRUE (qv_test::waitFor ([&] { return analysisSettled (*s.editor); }, 60000)) << "and follows it to its end";
    window.snapshot (screenshot ("after_rest_second_file"));
}

// At rest the timeline's playhead frames, the help bar's hover poll and the tooltip window
// stop; the pointer, a click on the ruler and the play key each bring back what they need.
TEST_F (EditorWiring, atRestThePollsStopAndThePointerAClickAndPlayStillReachTheTimeline)
{
    const auto wav = home().getChildFile ("take.wav");
    writeTone (wav, 4.0);
    Standalone s;
    SoundCard card (s.processor);
    qv_test::GuiTestWindow window (*s.editor, 1280, 780);
    dropToOpen (window, s, wav);
    ASSERT_TRUE (qv_test::waitFor ([&] { return analysisSettled (*s.editor); }, 60000));

    auto& timeline = s.editor->getWorkspace().getTimeline();
    auto& helpBar = s.editor->getShell().getHelpBar();
    // Moves the pointer away and waits until all three are quiet. At rest the tooltip window does
    // not exist at all, so later checks fetch it anew on each poll instead of keeping a pointer.
    const auto rest = [&]
    {
        window.moveMouseAway();
        return qv_test::waitFor (
            [&] { return ! timeline.isPlayheadWatched() && ! helpBar.isWatchingHover() && s.editor->getTooltipWindow() == nullptr; },
            5000);
    };
    ASSERT_TRUE (rest()) << "nothing polls with the pointer away and nothing playing";
    window.snapshot (screenshot ("at_rest"));

    // The pointer back over the settings button: the help bar explains it and its tooltip shows
    // (tooltips show while the program is in front).
    ASSERT_TRUE (window.focus (*s.editor));
    auto& settingsButton = s.editor->getTopBarFill().getRow().utilityButtons.getSettingsButton();
    window.moveMouse (settingsButton, settingsButton.getLocalBounds().getCentre());
    // Asked without a wait: the pointer's move itself must restart the watch.
    EXPECT_TRUE (helpBar.isWatchingHover());
    const auto help = bq2::editor::helpTextFor (&settingsButton, &s.editor->getShell());
    ASSERT_TRUE (help.isNotEmpty());
    // The bar shows the help on one line, so a text "A\r\nB" is expected as "A  B", with two
    // spaces.
    EXPECT_TRUE (qv_test::waitFor ([&] { return helpBar.getText() == help.replace ("\r\n", "  ").trim(); }, 3000))
        << helpBar.getText();
    EXPECT_TRUE (qv_test::waitFor (
        [&]
        {
            auto* tooltip = s.editor->getTooltipWindow();
            return tooltip != nullptr && tooltip->isVisible();
        },
        3000))
        << "the settings button's tooltip";
    window.snapshot (screenshot ("hover_after_rest"));

    // A click on the ruler after a rest moves the playhead, and the timeline shows it there.
    ASSERT_TRUE (rest());
    auto* ruler = timeline.getRuler();
    ASSERT_NE (ruler, nullptr);
    const juce::Point<int> at { ruler->getWidth() / 4, ruler->getHeight() / 2 };
    window.click (*ruler, at);
    // A quarter of the ruler over a 4 second file is 1.0 second.
    EXPECT_TRUE (qv_test::waitFor ([&] { return std::abs (s.playheadSeconds() - 1.0) < 0.2; }, 3000)) << s.playheadSeconds();
    auto* marker = timeline.getPlayhead();
    ASSERT_NE (marker, nullptr);
    // Marker and click are both converted to the timeline's coordinates, so they can be compared
    // directly.
    const auto markerX = [&] { return timeline.getLocalPoint (marker, marker->getLocalBounds().getCentre()).x; };
    const int clickX = timeline.getLocalPoint (ruler, at).x;
    EXPECT_TRUE (qv_test::waitFor ([&] { return marker->isVisible() && std::abs (markerX() - clickX) <= 3; }, 3000))
        << markerX() << " for a click at " << clickX;
    window.snapshot (screenshot ("seek_after_rest"));

    // The play key after a rest: the playhead runs along the timeline.
    ASSERT_TRUE (rest());
    const int restX = markerX();
    ASSERT_TRUE (window.focus (*s.editor));
    window.pressKey (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_TRUE (qv_test::waitFor ([&] { return s.controller().isPlaying(); }, 3000)) << "playing";
    // 40 pixels is well beyond the 3 allowed above, so a small correction of the marker does not
    // pass for playback.
    EXPECT_TRUE (qv_test::waitFor ([&] { return markerX() > restX + 40; }, 3000)) << "the playhead moves on the timeline";
    window.snapshot (screenshot ("playing_after_rest"));
    // Playback starts near 1.0 second, which leaves about 3 seconds to the end; 6 also covers the
    // card's slower pace.
    EXPECT_TRUE (qv_test::waitFor ([&] { return ! s.controller().isPlaying(); }, 6000)) << "stops at the end";
}

TEST_F (EditorWiring, tooltipsFloatOverTheWindowAlsoWithTheHelpBarHidden)
{
    Standalone s;
    qv_test::GuiTestWindow window (*s.editor, 1280, 780);
    ASSERT_TRUE (window.focus (*s.editor));
    auto& helpBar = s.editor->getShell().getHelpBar();
    // Taken before the click, so the end of the test can bring the help bar back.
    const auto settingsBefore = s.editor->getViewSettings();
    window.click (helpBar.getHideButton());
    runFor (500);
    ASSERT_FALSE (s.editor->getViewSettings().helpBarVisible) << "the user hid the help bar";
    ASSERT_TRUE (! helpBar.isVisible() || helpBar.getHeight() == 0);

    auto& settingsButton = s.editor->getTopBarFill().getRow().utilityButtons.getSettingsButton();
    window.moveMouse (settingsButton, settingsButton.getLocalBounds().getCentre());
    const auto tooltipShown = [&]
    {
        auto* tooltip = s.editor->getTooltipWindow();
        return tooltip != nullptr && tooltip->isVisible();
    };
    ASSERT_TRUE (qv_test::waitFor (tooltipShown, 3000)) << "the tooltip shows after a moment";
    auto& tooltip = *s.editor->getTooltipWindow();
    // As a child of the editor the tooltip has its bounds in the editor's coordinates, which the
    // position check below relies on.
    EXPECT_EQ (tooltip.getParentComponent(), s.editor.get());
    EXPECT_EQ (tooltip.getTipFor (settingsButton), settingsButton.getTooltip());
    const auto shown = tooltip.getBounds();
    EXPECT_GT (shown.getY(), s.editor->getLocalPoint (&settingsButton, settingsButton.getLocalBounds().getCentre()).y)
        << "below the pointer";
    const auto image = window.snapshot (screenshot ("tooltip_help_bar_hidden"));
    // Two pixels under the top edge, at the middle of the width, to read the panel's background.
    EXPECT_EQ (image.getPixelAt (shown.getCentreX(), shown.getY() + 2), juce::Colour (0xff262523)) << "drawn as the product's panels";

    window.moveMouseAway();
    // A hidden tooltip window and a deleted one both count as gone, and the reference taken above
    // is not used after the pointer leaves.
    EXPECT_TRUE (qv_test::waitFor ([&] { return ! tooltipShown(); }, 3000));
    s.editor->setViewSettings (settingsBefore);
}
