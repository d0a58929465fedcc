/*
 * Drives the real editor in a test window, mostly with no sound device, and checks its frame,
 * keys, holds, stored size, file opening and dialogs. Two kinds of dialogs are used: a recording
 * fake, which only counts what the editor asks for, and the product's own. The editor gets either
 * through a process-wide factory, so the factory has to be set before an editor is made and
 * cleared before the next test. Time passes in two ways: calling timerCallback runs one editor
 * tick at once, while running the message loop lets timers and asynchronous messages arrive.
 * Settings are shared between the tests, so a test that changes one for its own needs puts it
 * back.
 */
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/settings/SettingsKeys.h>
#include <Brisquel/standalone/controller/StandaloneController.h>
#include <Brisquel/ui/editor/shell/AudioProcessorEditor.h>
#include <Brisquel/ui/dialogs/popups/CookiePopup.h>
#include <Brisquel/ui/dialogs/popups/ProductPopups.h>
#include <Brisquel/ui/dialogs/settings/AudioDeviceSettings.h>
#include <Brisquel/ui/dialogs/settings/SettingsDialog.h>
#include <Brisquel/ui/dialogs/tests/FakeAudioDevice.h>
#include <Brisquel/ui/editor/shell/ProductDialogs.h>
#include <Brisquel/ui/editor/shell/UiOpenEvents.h>
#include <Brisquel/ui/inspector/panes/InspectorPanel.h>
#include <Brisquel/ui/top_bar/TopBarBinding.h>
#include <Brisquel/ui/top_bar/TopBarFill.h>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>

#include <gtest/gtest.h>
#include <support/GuiTestWindow.h>
#include <support/TestEnvironment.h>

using bq2::editor::EditorDialogs;

namespace
{
juce::File screenshot (const juce::String& name)
{
    return qv_test::getScreenshotFolder ("bq_ui_editor_shell_window_tests").getChildFile (name + ".png");
}

/** Records what the editor asks of its dialogs. */
struct FakeDialogs : EditorDialogs
{
    // Kept apart from the dialogs object, which belongs to the editor: the counts can still be
    // read after an editor is destroyed, and they add up over a reopened one.
    struct Log
    {
        int popupsStarted = 0, settingsShown = 0, batchShown = 0, closed = 0;
        bool open = false;
    };
    explicit FakeDialogs (Log& l) : log (l) {}
    void startPopups() override { ++log.popupsStarted; }
    // Marks the dialog as open, so from here until closeTopmost the editor sees isOpen() as true
    // and holds back its own keys.
    bool showSettings() override
    {
        ++log.settingsShown;
        log.open = true;
        return true;
    }
    // Counts the request but leaves open unset, so a key pressed after the batch shortcut still
    // reaches the editor as if no dialog were up.
    bool showBatchDialog (const juce::StringArray&) override
    {
        ++log.batchShown;
        return true;
    }
    bool isOpen() const override { return log.open; }
    // Returns false with nothing open, so closed counts real closings only. The single open flag
    // means one call closes everything the fake has shown.
    bool closeTopmost() override
    {
        if (! log.open)
            return false;
        log.open = false;
        ++log.closed;
        return true;
    }
    Log& log;
};

// A standalone processor and its editor with fake dialogs. The factory captures this object's
// address, so an instance must stay where it was built, and only one at a time can own the
// factory.
struct StandaloneEditor
{
    StandaloneEditor()
    {
        // Set before the editor is constructed, because the editor starts its popups while it is
        // being made: popupsStarted is already 1 straight after construction.
        EditorDialogs::setFactory ([this] (AudioProcessorEditor&) { return std::make_unique<FakeDialogs> (log); });
        editor = std::make_unique<AudioProcessorEditor> (processor.getInstanceController());
    }
    ~StandaloneEditor()
    {
        // The editor goes first, while the processor it is attached to and the log its dialogs
        // write to still exist. Only then is the factory, which points into this object, taken
        // away.
        editor.reset();
        EditorDialogs::setFactory (nullptr);
    }
    // Relies on the processor having been made with the standalone wrapper, whose parent is the
    // controller; the cast result is used directly.
    StandaloneController& controller() { return *dynamic_cast<StandaloneController*> (processor.getParent()); }

    // Declared ahead of the processor and the editor, so it is constructed before them and
    // destroyed after them; the fake dialogs hold a reference to it.
    FakeDialogs::Log log;
    AudioProcessor processor { HostWrapper::standalone };
    std::unique_ptr<AudioProcessorEditor> editor;
};

/** Keeps the consent question, which comes five seconds after the product's dialogs open,
    out of a test about something else that a slower build stretches past that delay. */
struct ConsentAlreadyAnswered
{
    // The member initializer of before has run by the time this body does, so the old answer is
    // read before it is overwritten with true.
    ConsentAlreadyAnswered() { setAnswered (true); }
    ~ConsentAlreadyAnswered() { setAnswered (before); } // the settings file is shared by this program's tests
    static void setAnswered (bool answered)
    {
        ApplicationSettings::getInstance()->setValue (SettingsKeys::cookieChoiceSelected, answered);
    }
    const bool before = ApplicationSettings::getInstance()->getBoolValue (SettingsKeys::cookieChoiceSelected, false);
};

// Builds a key press with Ctrl, plus Shift on request, and no text character: ctrl ('z', true) is
// Ctrl+Shift+Z.
juce::KeyPress ctrl (int key, bool shift = false)
{
    return { key, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | (shift ? juce::ModifierKeys::shiftModifier : 0)), 0 };
}
} // namespace

// Checks the frame before a file is open, then that each resize is stored, then that a new editor
// on the same processor starts from the last stored size.
TEST (EditorWindow, opensAsTheProductsFrameAndRemembersItsSize)
{
    StandaloneEditor s;
    auto& editor = *s.editor;
    EXPECT_EQ (editor.getComponentID(), "PluginEditorComponent");
    EXPECT_EQ (s.log.popupsStarted, 1);
    EXPECT_EQ (editor.getBounds().getWidth(), 1280);

    qv_test::GuiTestWindow window (editor, 1280, 780);
    auto& shell = editor.getShell();
    EXPECT_EQ (shell.getBounds(), editor.getLocalBounds());
    EXPECT_FALSE (editor.getWorkspace().isInspectorWanted()) << "nothing to inspect before a file is open";
    EXPECT_EQ (shell.getTimelinePanel().getContent(), (juce::Component*) &editor.getWorkspace().getTimeline());
    EXPECT_TRUE (editor.getTopBarFill().getRow().transport.isVisible()) << "standalone has a transport";
    EXPECT_EQ (shell.getAnalysisBox().getState().title, "No analysis running");
    EXPECT_TRUE (shell.getHelpBar().isVisible());
    window.snapshot (screenshot ("standalone_1280x780"));

    // The order matters: 1920 x 1080 comes last, so that is the size the reopened editor is
    // compared with further down.
    for (auto [w, h] : { std::pair { 1040, 600 }, std::pair { 1920, 1080 } })
    {
        editor.setSize (w, h);
        EXPECT_EQ (editor.getViewSettings().windowWidth, w);
        EXPECT_EQ (editor.getViewSettings().windowHeight, h);
        window.snapshot (screenshot ("standalone_" + juce::String (w) + "x" + juce::String (h)));
    }

    // Reset first, because assigning directly would build the second editor while the first is
    // still attached to the processor. The local reference named editor is dead from here on, so
    // the checks below go through s.editor.
    s.editor.reset();
    s.editor = std::make_unique<AudioProcessorEditor> (s.processor.getInstanceController());
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // The stored 1920 is limited to the display's usable width but never below 1040: a 1366 wide
    // area gives 1366, a 2560 wide one gives 1920, and an 800 wide one gives 1040.
    EXPECT_EQ (s.editor->getWidth(), juce::jmin (1920, juce::jmax (1040, area.getWidth())))
        << "a reopened editor takes the size it had, within the display";
    EXPECT_EQ (s.editor->getHeight(), juce::jmin (1080, juce::jmax (600, area.getHeight())));
}

TEST (EditorWindow, thePlugInEditorIsTheSameFrameWithTheHostsControls)
{
    AudioProcessor processor { HostWrapper::vst3 };
    AudioProcessorEditor editor (processor.getInstanceController());
    qv_test::GuiTestWindow window (editor, editor.getWidth(), editor.getHeight());
    auto& row = editor.getTopBarFill().getRow();
    EXPECT_FALSE (row.transport.isVisible()) << "a host without ARA keeps its own transport";
    EXPECT_TRUE (row.transferSelect.isVisible());
    EXPECT_TRUE (editor.isResizable());
    for (auto [w, h] : { std::pair { 1280, 780 }, std::pair { 1040, 600 } })
    {
        editor.setSize (w, h);
        window.snapshot (screenshot ("plugin_transfer_" + juce::String (w) + "x" + juce::String (h)));
    }
}

TEST (EditorWindow, resizingLeavesTheFocusInAFieldBeingTypedInto)
{
    StandaloneEditor s;
    auto& editor = *s.editor;
    qv_test::GuiTestWindow window (editor, 1280, 780);
    juce::TextEditor field;
    // The field is a local declared after the editor and the window, so it is destroyed first and
    // takes itself out of the panel while the panel still exists.
    editor.getShell().getTimelinePanel().addAndMakeVisible (field);
    field.setBounds (20, 40, 200, 24);
    ASSERT_TRUE (window.focus (field));

    editor.setSize (1300, 800);
    EXPECT_TRUE (field.hasKeyboardFocus (false)) << "typing goes on after the window changed size";

    // The opposite case: with the focus on the editor itself, a resize must not lose it. The check
    // passes true, so focus held by one of the editor's children counts as well.
    window.focus (editor);
    editor.setSize (1280, 780);
    EXPECT_TRUE (editor.hasKeyboardFocus (true));
}

TEST (EditorWindow, theScaleFactorBelongsToOneEditor)
{
    StandaloneEditor a;
    AudioProcessor otherProcessor { HostWrapper::standalone };
    // Made while the first editor's factory is set, so its dialogs write to a.log too. Being
    // declared after a, it is destroyed before that log.
    AudioProcessorEditor other (otherProcessor.getInstanceController());
    const auto desktopScale = juce::Desktop::getInstance().getGlobalScaleFactor();

    // The factor has to end up as a transform on this one component. Changing the desktop's global
    // scale instead would resize every other editor in the same process.
    a.editor->setScaleFactor (1.5f);
    EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), desktopScale);
    EXPECT_TRUE (other.getTransform().isIdentity());
    EXPECT_FALSE (a.editor->getTransform().isIdentity());
}

TEST (EditorWindow, keysReachTheirTargets)
{
    StandaloneEditor s;
    auto& editor = *s.editor;
    qv_test::GuiTestWindow window (editor, 1280, 780);
    ASSERT_TRUE (window.focus (editor));

    int undos = 0, redos = 0;
    auto& row = editor.getTopBarFill().getRow();
    // Replacing the buttons' callbacks shows that the keys take the same path as the buttons, and
    // keeps a real undo from running.
    row.utilityButtons.onUndo = [&] { ++undos; };
    row.utilityButtons.onRedo = [&] { ++redos; };

    EXPECT_TRUE (window.pressKey (ctrl ('z')));
    // Either redo shortcut will do. The second is pressed only when the first is not taken, so one
    // accepted key gives exactly one redo.
    EXPECT_TRUE (window.pressKey (ctrl ('z', true)) || window.pressKey (ctrl ('y')));
    EXPECT_EQ (undos, 1);
    EXPECT_EQ (redos, 1);

    // Read first and compared by negation, so the check holds whichever way looping was set at the
    // start.
    const bool looping = s.controller().isLoopEnabled();
    EXPECT_TRUE (window.pressKey (ctrl ('l')));
    EXPECT_EQ (editor.getShownLoop().enabled, ! looping) << "shown at once";
    EXPECT_EQ (s.controller().isLoopEnabled(), ! looping);
    // A tick refreshes the shown loop from the controller. Had the key changed only the shown
    // copy, this tick would bring the old state back.
    editor.timerCallback();
    EXPECT_EQ (editor.getShownLoop().enabled, ! looping) << "no flicker back on the next tick";

    EXPECT_TRUE (window.pressKey (ctrl ('b', true)));
    EXPECT_EQ (s.log.batchShown, 1);

    EXPECT_TRUE (window.pressKey (ctrl (',')));
    EXPECT_EQ (s.log.settingsShown, 1);
    EXPECT_TRUE (editor.getTopBarBinding()->getState().settingsOpen);
    // pressKey returns false when nothing takes the key. The fake's open flag, set by the settings
    // shortcut, is what blocks the undo here.
    EXPECT_FALSE (window.pressKey (ctrl ('z'))) << "under a dialog the editor's keys do nothing";
    EXPECT_EQ (undos, 1);
    EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (s.log.closed, 1) << "Escape closes the open dialog first";

    // Pressed after the dialog is closed, so the refusal comes from the key being unused and not
    // from an open dialog.
    EXPECT_FALSE (window.pressKey (juce::KeyPress ('q'))) << "keys the product does not use go to the host";
}

// A hold suspends the queueing of analysis, so one whose end never arrives would stop analysis for
// good. The tick has to notice an old hold, end it and let queueing go on.
TEST (EditorWindow, aStaleHoldIsEndedAndQueueingResumes)
{
    StandaloneEditor s;
    auto& editor = *s.editor;
    auto* manager = editor.getAnalysisManager();
    ASSERT_NE (manager, nullptr);

    editor.beginHold();
    EXPECT_TRUE (manager->isQueueingSuspended());
    editor.timerCallback();
    EXPECT_TRUE (editor.isHeld()) << "a fresh hold stays";
    // Sleeping blocks this thread and its message loop, so no timer of the editor's own runs
    // meanwhile; the explicit tick below is the one that ends the hold.
    juce::Thread::sleep (520);
    editor.timerCallback();
    EXPECT_FALSE (editor.isHeld());
    EXPECT_FALSE (manager->isQueueingSuspended());
}

TEST (EditorWindow, firstOpeningIsSentOnceEvenWhenItsFlagCannotBeWritten)
{
    // Used only as a unique path: neither this folder nor its data subfolder exists yet, so
    // writing the flag has to create both.
    const juce::TemporaryFile folder;
    juce::StringArray sent;
    const auto record = [&] (const juce::File& flag)
    { bq2::editor::recordUiOpened (flag, [&] (const juce::String& name) { sent.add (name); }); };

    // Clears what the process remembers about having sent the event, so the calls that follow
    // behave like those of a freshly started program.
    bq2::editor::resetUiOpenedForTests();
    const auto flag = folder.getFile().getChildFile ("data/fuio.flag");
    record (flag);
    record (flag);
    // The first call sends gui_open and first_ui_open, the second only gui_open.
    EXPECT_EQ (sent, juce::StringArray ({ "gui_open", "first_ui_open", "gui_open" }));
    EXPECT_TRUE (flag.existsAsFile());

    // With the memory cleared but the flag file still on disk, the file alone has to hold back
    // first_ui_open.
    bq2::editor::resetUiOpenedForTests();
    sent.clear();
    record (flag);
    EXPECT_EQ (sent, juce::StringArray ({ "gui_open" })) << "a later process finds the flag";

    bq2::editor::resetUiOpenedForTests();
    sent.clear();
    const juce::TemporaryFile notAFolder;
    ASSERT_TRUE (notAFolder.getFile().replaceWithText ("a file where the folder should be"));
    // The parent is an ordinary file, so the flag can never be created beneath it. Only the memory
    // within the process can now keep the second call from sending first_ui_open again.
    const auto unwritable = notAFolder.getFile().getChildFile ("fuio.flag");
    record (unwritable);
    record (unwritable);
    EXPECT_EQ (sent, juce::StringArray ({ "gui_open", "first_ui_open", "gui_open" }));
}

TEST (EditorWindow, anOpenFileBringsTheInspectorAndTheAnalysisState)
{
    const juce::TemporaryFile wav (".wav");
    {
        juce::AudioBuffer<float> buffer (1, 48000 * 4);
        // Four seconds that alternate every 12000 samples, a quarter of a second at 48 kHz:
        // samples 0 to 11999 are silent, 12000 to 23999 carry a tone of about 382 Hz, and so on.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.3f * std::sin ((float) i * 0.05f) * (float) ((i / 12000) % 2));
        juce::WavAudioFormat format;
        // The writer takes over the stream. Leaving this block destroys it, which completes the
        // WAV header and closes the file before the controller opens it below.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (wav.getFile()), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    StandaloneEditor s;
    auto& editor = *s.editor;
    qv_test::GuiTestWindow window (editor, 1280, 780);
    s.controller().initFromAudioFile (wav.getFile());
    ASSERT_FALSE (editor.getActiveAnalysables().isEmpty());

    // Runs the ticks by hand, so the editor takes up the new file without waiting for its timer.
    for (int i = 0; i < 3; ++i)
        editor.timerCallback();
    auto& shell = editor.getShell();
    EXPECT_EQ (shell.getInspectorPanel().getContent(), &editor.getInspectorPanel());

    // Let the analysis run for a while, as the user would see it.
    const auto until = juce::Time::getMillisecondCounter() + 8000;
    // Ends at completion, at failure or after about eight seconds, in slices of 100 ms. The check
    // that follows only asks that the box left its empty state, so a slow machine does not fail
    // it.
    while (juce::Time::getMillisecondCounter() < until && shell.getAnalysisBox().getState().kind != bq2::editor::AnalysisBoxState::kindComplete
           && shell.getAnalysisBox().getState().kind != bq2::editor::AnalysisBoxState::kindFailed)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_NE (shell.getAnalysisBox().getState().kind, bq2::editor::AnalysisBoxState::kindNone)
        << "the box follows the analysis of the new file";
    window.snapshot (screenshot ("standalone_with_file_1280x780"));

    ASSERT_TRUE (window.focus (editor));
    EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (editor.getViewState().getSelectedLane().has_value()) << "the arrow keys step through the lanes";
    EXPECT_NE (editor.getInspectorPanel().currentPane(), nullptr);
    for (int i = 0; i < 3; ++i)
        editor.timerCallback();
    window.moveMouseAway(); // the pointer's own hover text would come first
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (editor.getShell().getHelpBar().getKind(), bq2::editor::HelpText::lane);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    window.snapshot (screenshot ("standalone_with_file_lane_open_1280x780"));
}

TEST (EditorWindow, theSettingsDialogOpensOverTheEditorAndItsHelpPageActsAtOnce)
{
    // Declared first and therefore destroyed last: the stored answer is put back only after the
    // editor and its dialogs are gone.
    const ConsentAlreadyAnswered noConsentQuestion;
    EditorDialogs::setFactory (&bq2::editor::makeProductDialogs);
    AudioProcessor processor { HostWrapper::standalone };
    AudioProcessorEditor editor (processor.getInstanceController());
    qv_test::GuiTestWindow window (editor, 1280, 780);
    ASSERT_TRUE (window.focus (editor));

    EXPECT_TRUE (window.pressKey (ctrl (',')));
    ASSERT_NE (editor.getDialogs(), nullptr);
    EXPECT_TRUE (editor.getDialogs()->isOpen());
    EXPECT_TRUE (editor.getTopBarBinding()->getState().settingsOpen);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    window.snapshot (screenshot ("standalone_settings_open"));

    auto changed = editor.getViewSettings();
    changed.helpBarVisible = false;
    changed.windowWidth = 3000;
    // Two fields differ from the current settings and are treated differently: the hidden help bar
    // is taken over, while the width of 3000 is ignored and 1280 stays.
    editor.setViewSettings (changed);
    EXPECT_FALSE (editor.getShell().getHelpBar().isVisible()) << "the workspace follows at once";
    EXPECT_EQ (editor.getViewSettings().windowWidth, 1280) << "the stored window size is not the page's to change";

    EXPECT_TRUE (editor.escape());
    EXPECT_FALSE (editor.getDialogs()->isOpen());
    EXPECT_FALSE (editor.getTopBarBinding()->getState().settingsOpen);
    changed.helpBarVisible = true; // the settings file is shared by the tests of this program
    // The copy still carries the width of 3000, which does no harm because this call leaves the
    // stored window size alone.
    editor.setViewSettings (changed);

    int progressSteps = 0;
    editor.onBatchProgress = [&] { ++progressSteps; };
    EXPECT_TRUE (window.pressKey (ctrl ('b', true)));
    EXPECT_TRUE (editor.getDialogs()->isOpen()) << "the batch dialog opens from its key";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    window.snapshot (screenshot ("standalone_batch_open"));

    const juce::TemporaryFile a (".wav"), b (".wav");
    // The content need not be decodable: the test waits for progress to be reported, not for a
    // file to be processed.
    a.getFile().replaceWithText ("not audio");
    b.getFile().replaceWithText ("not audio");
    // The batch dialog is already open from its key, so this second call has to add the files to
    // it.
    editor.showBatchDialog ({ a.getFile().getFullPathName(), b.getFile().getFullPathName() });
    // The dialog reads added files in the background and lists them when they are read.
    EXPECT_TRUE (qv_test::waitFor ([&progressSteps] { return progressSteps > 0; })) << "files added to the open dialog reach the runner";
    EXPECT_TRUE (editor.escape());
    EXPECT_FALSE (editor.getDialogs()->isOpen());
    // The factory is process-wide; left in place, it would give later tests the product's dialogs
    // and their delayed question.
    EditorDialogs::setFactory (nullptr);
}

// Needs the question to be still unanswered in the shared settings, which is why the guard used by
// other tests restores the old value instead of leaving true behind.
TEST (EditorWindow, theConsentQuestionComesFiveSecondsAfterOpeningAndNotAgainOnceAnswered)
{
    EditorDialogs::setFactory (&bq2::editor::makeProductDialogs);
    AudioProcessor processor { HostWrapper::standalone };
    {
        // Counted from before the editor is made, as its delay is: making the editor and its
        // window takes a while in a sanitizer build.
        const auto opening = juce::Time::getMillisecondCounter();
        AudioProcessorEditor editor (processor.getInstanceController());
        qv_test::GuiTestWindow window (editor, 1280, 780);
        const auto elapsed = (int) (juce::Time::getMillisecondCounter() - opening);
        // If setting up took 700 ms, the loop runs for another 3800 and nothing may be open by
        // then. A build that needs 4500 ms or more skips this check, as the question could already
        // be up.
        if (elapsed < 4500)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (4500 - elapsed);
            EXPECT_FALSE (editor.getDialogs()->isOpen()) << "nothing before the delay";
        }
        // The limit shrinks with the time already spent but keeps at least a second: 4800 ms after
        // a set-up of 700, and 1000 ms after one of 5200.
        ASSERT_TRUE (qv_test::waitFor ([&editor] { return editor.getDialogs()->isOpen(); }, 1000 + 4500 - juce::jmin (elapsed, 4500)));
        // The last child is the frontmost one. The null check comes after the snapshot, so a
        // picture of the window exists even when the popup is not there.
        auto* popup = dynamic_cast<CookiePopup*> (editor.getChildComponent (editor.getNumChildComponents() - 1));
        window.snapshot (screenshot ("standalone_consent_popup"));
        ASSERT_NE (popup, nullptr);
        EXPECT_EQ (bq2::editor::findOnTopChild (editor.getWorkspace()), popup) << "the keys know a popup is up";
        ASSERT_NE (popup->onButtonClicked, nullptr);
        popup->onButtonClicked (1, false); // Decline
        EXPECT_FALSE (editor.getDialogs()->isOpen());
    }
    AudioProcessorEditor reopened (processor.getInstanceController());
    // Runs half a second past the five-second delay, so a question that was still going to be
    // asked would be open by now.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5500);
    EXPECT_FALSE (reopened.getDialogs()->isOpen()) << "an answered question is not asked again";
    EditorDialogs::setFactory (nullptr);
}

TEST (EditorWindow, theStandaloneSettingsChooseTheAudioDeviceAndTellOfChangesFromOutside)
{
    const ConsentAlreadyAnswered noConsentQuestion;
    using bq2::dialogs::SettingsDialog;
    EditorDialogs::setFactory (&bq2::editor::makeProductDialogs);
    juce::AudioDeviceManager devices;
    bq2::dialogs::test::openFakeDevice (devices);
    // Registered before any editor is made, and taken back at the end before the local device
    // manager is destroyed.
    bq2::editor::setStandaloneDeviceManager (&devices);
    // Device changes are announced by asynchronous messages, so the loop has to run before their
    // effect can be checked.
    const auto settle = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (100); };
    {
        AudioProcessor processor { HostWrapper::standalone };
        AudioProcessorEditor editor (processor.getInstanceController());
        qv_test::GuiTestWindow window (editor, 1280, 780);
        auto* dialogs = dynamic_cast<bq2::editor::ProductDialogs*> (editor.getDialogs());
        ASSERT_NE (dialogs, nullptr);
        editor.showSettings();
        auto* settings = dialogs->getSettingsDialog();
        ASSERT_NE (settings, nullptr);
        EXPECT_EQ (settings->getPages(), (std::vector<SettingsDialog::Page> { SettingsDialog::Page::cache, SettingsDialog::Page::help, SettingsDialog::Page::audio }));
        settings->showPage (SettingsDialog::Page::audio);
        settle();
        auto* page = dynamic_cast<bq2::dialogs::AudioPage*> (settings->pageComponent (SettingsDialog::Page::audio));
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page->getOutputSelect().getSelectedText(), "Speakers");
        window.snapshot (screenshot ("standalone_settings_audio"));

        // The user's own choice reaches the device and tells nothing.
        int refreshed = 0;
        // The existing callback is kept and called from the wrapper, so the page goes on following
        // the device while the calls are counted.
        const auto onChange = dialogs->getAudioDeviceSettings()->onChange;
        dialogs->getAudioDeviceSettings()->onChange = [&]
        {
            ++refreshed;
            onChange();
        };
        // Raised before the selection on purpose: the user's own choice must not bring up the
        // notice even with this mark set, as the check for no visible popup shows.
        bq2::dialogs::markAudioDeviceChangedExternally(); // whatever raised it, this change is ours
        page->getOutputSelect().setSelectedIndex (1);
        settle();
        EXPECT_EQ (devices.getAudioDeviceSetup().outputDeviceName, "Headphones");
        EXPECT_EQ (page->getOutputSelect().getSelectedText(), "Headphones");
        // At least one, because a single choice may be announced more than once.
        EXPECT_GE (refreshed, 1);
        EXPECT_EQ (dialogs->getVisiblePopup(), nullptr);

        // A change from outside: the notice comes over the editor.
        devices.sendChangeMessage();
        // The message alone, with no choice made on the page, counts as a change from outside; it
        // is delivered only while the loop runs.
        settle();
        auto* notice = dynamic_cast<bq2::dialogs::AudioDeviceChangedPopup*> (dialogs->getVisiblePopup());
        ASSERT_NE (notice, nullptr);
        EXPECT_EQ (notice->getParentComponent(), settings->getDialog().getParentComponent()) << "in front of the open settings";
        window.snapshot (screenshot ("standalone_audio_device_changed"));
        ASSERT_NE (notice->onButtonClicked, nullptr);
        // Answering closes the notice but not the settings beneath it, so the Escape below still
        // has a dialog to close.
        notice->onButtonClicked (0, false);
        EXPECT_EQ (dialogs->getVisiblePopup(), nullptr);
        EXPECT_TRUE (editor.escape());
    }
    {
        // The device manager is still registered here, so it is the plug-in wrapper that leaves
        // out the Audio page and not a missing device.
        AudioProcessor plugin { HostWrapper::vst3 };
        AudioProcessorEditor editor (plugin.getInstanceController());
        editor.showSettings();
        auto* dialogs = dynamic_cast<bq2::editor::ProductDialogs*> (editor.getDialogs());
        ASSERT_NE (dialogs->getSettingsDialog(), nullptr);
        EXPECT_EQ (dialogs->getSettingsDialog()->getPages().size(), 2u) << "no Audio page inside a host";
        EXPECT_EQ (dialogs->getAudioDeviceSettings(), nullptr);
    }
    bq2::editor::setStandaloneDeviceManager (nullptr);
    EditorDialogs::setFactory (nullptr);
}
