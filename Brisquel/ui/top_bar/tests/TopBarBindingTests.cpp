/*
 * Drives a TopBarBinding and its ControlRow and checks both directions: clicks and control
 * callbacks must reach the analyses, undo manager, preset files and editor view, and model changes
 * must come back to the controls. The binding gets a node low in a model tree, finds what it needs
 * through the parents, and takes the rest from hooks. The fixture supplies analyses of real audio
 * files in a temporary home and collects reported errors. Reanalysis is seen through the queue, so
 * analyses are taken out of it before an action whose queueing is counted. The last test checks
 * the path rule for preset files by itself.
 */
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/parameters/AnalysablePresetFileManager.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processor/controllers/LyrControllerBase.h>
#include <Brisquel/standalone/controller/StandaloneController.h>
#include <Brisquel/ui/top_bar/ExternalLinks.h>
#include <Brisquel/ui/top_bar/TopBarBinding.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>
#include <qv_dsp/playback/PlayHeadState.h>

#include <gmock/gmock.h>
#include <support/GuiTestWindow.h>
#include <support/TempHome.h>
#include <support/TestAudio.h>

using namespace bq2::top_bar;
using bq_ui::HostMode;

namespace
{
/** A controller that answers the queries of one plug-in mode from plain fields. */
struct FakeController : LyrControllerBase
{
    juce::Array<std::shared_ptr<Analysable>> getActiveAnalysables() override { return active; }
    // Regions are derived from `active` on each call, one per analysis with its full sample
    // length, so clearing `active` removes the regions too.
    juce::Array<ActivePlaybackRegion> getActivePlaybackRegions() override
    {
        juce::Array<ActivePlaybackRegion> regions;
        for (const auto& a : active)
            regions.add ({ a, 0, a->getLengthInSamples(), 0, 1.0 });
        return regions;
    }
    double getSampleRate() override { return 48000.0; }
    int getPluginMode() override { return pluginMode; }
    // Null unless a test sets withPlayHead, so most tests run the binding without a play head.
    qv_dsp::PlayHeadState* getPlayHeadState() override { return withPlayHead ? &playHead : nullptr; }
    // Counts the request and leaves playHead alone, so a click on play shows in `toggles` and not
    // in the playing state.
    bool togglePlayback() override
    {
        ++toggles;
        return true;
    }

    juce::Array<std::shared_ptr<Analysable>> active;
    int pluginMode = pluginModeAra;
    bool withPlayHead = false;
    qv_dsp::PlayHeadState playHead;
    int toggles = 0;
};

/** A node that records the editing modes it is given; stands in for the ARA editor view. */
struct EditingModeRecorder : PluginModelObject
{
    explicit EditingModeRecorder (PluginModelObject* parent) : PluginModelObject (parent) {}
    // Stores each call, repeats included, so a test can tell that a mode was applied twice. The
    // modes are kept as int to compare with plain numbers.
    void setEditingMode (EditingMode mode) override { modes.add ((int) mode); }
    juce::Array<int> modes;
};

/** The binding with the ARA editor view looked up in a fake tree. */
struct TestBinding : TopBarBinding
{
    // editorView is set after the base constructor has run. A virtual call made during that
    // constructor would not reach the findEditorView below, so the fake view comes into play once
    // construction is over.
    TestBinding (PluginModelObject* parent, ControlRow& row, Hooks hooks, PluginModelObject* view)
        : TopBarBinding (parent, row, std::move (hooks)), editorView (view)
    {
    }
    PluginModelObject* findEditorView() override { return editorView; }
    // Not owned; the view must outlive the binding.
    PluginModelObject* editorView;
};

// Keeps the pieces the tests share. Every test runs on a fresh instance, so `errors` starts empty.
class TopBarBindingTest : public qv_test::TempHomeTest
{
protected:
    // The id also names the wav file, so analyses in one test need different ids to have files of
    // their own. The controller is passed as a raw pointer and keeps a shared pointer to the
    // result, so it has to stay alive while the analysis is in use.
    std::shared_ptr<Analysable> addAnalysable (FakeController& controller, const juce::String& id)
    {
        const auto file = home().getChildFile ("audio").getChildFile (id + ".wav");
        file.getParentDirectory().createDirectory();
        qv_test::audio::writeWav (file, qv_test::audio::sine (48000.0, 2.0, 220.0), 48000.0);
        auto analysable = Analysable::create (id, &controller, file, nullptr, {});
        // Kept out of the queue, so that no analysis starts while a test runs the message loop.
        analysable->removeFromAnalysisQueue();
        controller.active.add (analysable);
        return analysable;
    }

    // Counts the chunks that are waiting, which depends on how the audio is divided. Callers
    // therefore compare with 0 instead of an exact number.
    static int queued (FakeController& controller, const std::shared_ptr<Analysable>& analysable)
    {
        int count = 0;
        for (const auto& chunk : analysable->getChunks())
            count += controller.getAnalysisManager()->isQueued (chunk) ? 1 : 0;
        return count;
    }

    // Derived from the default preset's own path, so the tests look in the folder the preset
    // manager uses.
    juce::File presetsFolder (const std::shared_ptr<Analysable>& analysable)
    {
        return analysable->getPresetFileManager()->getDefaultPresetFile().getParentDirectory();
    }

    /** The first analysis saves the default preset without waiting for the disk. */
    static bool waitForDefaultPresetIn (const juce::File& folder)
    {
        const auto file = folder.getChildFile ("Default.QV");
        // Polls every 20 ms for at most 20 seconds. The result comes from a last check after the
        // loop, so a file that appears during the final sleep still counts.
        for (int waited = 0; ! file.existsAsFile() && waited < 20000; waited += 20)
            juce::Thread::sleep (20);
        return file.existsAsFile();
    }

    juce::StringArray errors;
    // Sets showError and leaves the other hooks empty for the caller to fill in. The lambda
    // captures the fixture, so the hooks must not outlive the test.
    TopBarBinding::Hooks hooksRecordingErrors()
    {
        TopBarBinding::Hooks hooks;
        hooks.showError = [this] (const juce::String& message) { errors.add (message); };
        return hooks;
    }
};
} // namespace

TEST_F (TopBarBindingTest, eachPluginModeShowsItsControls)
{
    struct Case
    {
        const char* name;
        int pluginMode;
        bool hostTransport;
        HostMode mode;
        bool transport, editing, transfer, exportControl;
    };
    // The host transport flag matters in ARA mode alone: standalone shows its transport with the
    // flag off, and transfer and audioSuite hide theirs with it on. Without a processor the row
    // falls back to the ARA layout.
    const Case cases[] = {
        { "standalone", pluginModeStandalone, false, HostMode::standalone, true, false, false, true },
        { "ara with host transport", pluginModeAra, true, HostMode::ara, true, true, false, true },
        { "ara without host transport", pluginModeAra, false, HostMode::ara, false, true, false, true },
        { "transfer", pluginModeTransfer, true, HostMode::transfer, false, false, true, true },
        { "audioSuite", pluginModeAudioSuite, true, HostMode::audioSuite, false, false, false, false },
        { "no processor", pluginModeNone, true, HostMode::ara, true, true, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Declared in the order of dependence: locals are destroyed in reverse, so the binding
        // goes before the hooks, row, node and controller it works with.
        FakeController controller;
        controller.pluginMode = c.pluginMode;
        addAnalysable (controller, "a");
        PluginModelObject editorNode (&controller);
        ControlRow row;
        auto hooks = hooksRecordingErrors();
        hooks.isHostTransportAvailable = [&] { return c.hostTransport; };
        TopBarBinding binding (&editorNode, row, hooks);

        EXPECT_EQ (binding.getState().hostMode, c.mode);
        EXPECT_EQ (row.transport.isVisible(), c.transport);
        EXPECT_EQ (row.timecode.isVisible(), c.transport);
        EXPECT_EQ (row.editingSelect.isVisible(), c.editing);
        EXPECT_EQ (row.transferSelect.isVisible(), c.transfer);
        EXPECT_EQ (row.exportControl.isVisible(), c.exportControl);
        // Bypass and presets stay usable in every mode, even in audioSuite, where the export
        // control is hidden. They are enabled here because an analysis is active.
        EXPECT_TRUE (row.bypass.isVisible() && row.bypass.isEnabled());
        EXPECT_TRUE (row.presetControl.isVisible() && row.presetControl.isEnabled());
        EXPECT_EQ (binding.getState().versionText, productVersion());
    }
}

TEST_F (TopBarBindingTest, playBypassUndoAndRedoActOnTheModel)
{
    FakeController controller;
    auto first = addAnalysable (controller, "a");
    auto second = addAnalysable (controller, "b");
    PluginModelObject editorNode (&controller);
    ControlRow row;
    TopBarBinding binding (&editorNode, row, hooksRecordingErrors());
    qv_test::GuiTestWindow window (row, 1280, 64);

    window.click (row.transport.getPlayButton());
    EXPECT_EQ (controller.toggles, 1);

    // The undo manager announces its changes asynchronously.
    const auto settle = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); };

    // One click writes the bypass of both analyses, and the single undo below takes it back from
    // both, so the two writes must form one undo step.
    window.click (row.bypass.getButton());
    settle();
    EXPECT_TRUE ((bool) first->getParameterValue (bq_params::bypass));
    EXPECT_TRUE ((bool) second->getParameterValue (bq_params::bypass));
    auto undoManager = controller.getUndoManager();
    EXPECT_EQ (undoManager->getUndoDescription(), "User Set AnalysableParameter: Bypass");
    EXPECT_TRUE (row.utilityButtons.getUndoButton().isEnabled());
    // The tooltip-like title is "Undo " followed by the undo manager's description, so it is right
    // only after the announcement has been dispatched.
    EXPECT_EQ (row.utilityButtons.getUndoButton().getTitle(), "Undo User Set AnalysableParameter: Bypass");

    window.click (row.utilityButtons.getUndoButton());
    settle();
    EXPECT_FALSE ((bool) first->getParameterValue (bq_params::bypass));
    EXPECT_FALSE ((bool) second->getParameterValue (bq_params::bypass));
    EXPECT_FALSE (row.bypass.isBypassed()) << "the undone value comes back to the button";
    EXPECT_TRUE (row.utilityButtons.getRedoButton().isEnabled());

    window.click (row.utilityButtons.getRedoButton());
    settle();
    EXPECT_TRUE ((bool) first->getParameterValue (bq_params::bypass));
    EXPECT_TRUE (row.bypass.isBypassed());

    // Only the first active analysis speaks for the button.
    second->setParameterValue (bq_params::bypass, false, ParameterChangeSource::user);
    EXPECT_TRUE (row.bypass.isBypassed());
    // No settle is needed here: a parameter change reaches the button within the call, unlike the
    // announcements of the undo manager.
    first->setParameterValue (bq_params::bypass, false, ParameterChangeSource::user);
    EXPECT_FALSE (row.bypass.isBypassed());
}

TEST_F (TopBarBindingTest, timeReadOutFollowsThePlayHeadAndLoopHookOverrides)
{
    FakeController controller;
    controller.withPlayHead = true;
    addAnalysable (controller, "a");
    PluginModelObject editorNode (&controller);
    ControlRow row;
    double seconds = 0.0;
    bool editorLoop = false;
    auto hooks = hooksRecordingErrors();
    // Both hooks read locals by reference, so the test moves the time or flips the loop by
    // assigning to them. The binding sees the change at its next update.
    hooks.playheadSeconds = [&] { return seconds; };
    hooks.isLooping = [&] { return editorLoop; };
    TopBarBinding binding (&editorNode, row, hooks);

    // One refresh per tick of the editor's 30 Hz timer.
    for (int tick = 1; tick <= 30; ++tick)
    {
        // Tick 30 gives 30 / 30.0 + 61 = 62 seconds, shown as 1:02.00 after the loop.
        seconds = tick / 30.0 + 61.0;
        binding.refreshTransport();
        EXPECT_EQ (row.timecode.getText(), bq2::widgets::formatTimecode (seconds));
    }
    EXPECT_EQ (row.timecode.getText(), "1:02.00");

    controller.playHead.isPlaying = true;
    // The play head claims to loop while the hook still says no. This conflict shows which of the
    // two the loop button follows; the playing state does come from the play head.
    controller.playHead.isLooping = true;
    binding.playbackStateChanged();
    EXPECT_TRUE (row.transport.getPlayButton().isPlaying());
    EXPECT_FALSE (row.transport.getLoopButton().isSelected()) << "the editor's loop switch decides";
    editorLoop = true;
    binding.loopChanged();
    EXPECT_TRUE (row.transport.getLoopButton().isSelected());

    // `seconds` is still 62 and the play head is still playing, so the zero time and the stopped
    // button below can come only from the missing analysis.
    controller.active.clear();
    binding.refresh();
    EXPECT_EQ (row.timecode.getText(), bq2::widgets::formatTimecode (0.0)) << "no analysis, no position";
    EXPECT_FALSE (row.transport.getPlayButton().isPlaying());
    EXPECT_FALSE (row.bypass.isEnabled());
}

TEST_F (TopBarBindingTest, standaloneTransportComesFromItsControllerAndTheLoopButtonSwitchesIt)
{
    StandaloneController controller;
    struct ProcessorNode : PluginModelObject
    {
        explicit ProcessorNode (PluginModelObject* parent) : PluginModelObject (parent) {}
        int getPluginMode() override { return pluginModeStandalone; }
        qv_dsp::PlayHeadState* getPlayHeadState() override { return &playHead; }
        qv_dsp::PlayHeadState playHead;
    } processorNode (&controller);
    // This node sits between the controller and the editor node and reports a running play head,
    // while the controller's own transport is stopped. The play button checked below must follow
    // the controller.
    processorNode.playHead.isPlaying = true;

    const auto file = home().getChildFile ("take.wav");
    qv_test::audio::writeWav (file, qv_test::audio::sine (48000.0, 3.0, 220.0), 48000.0);
    // The transport and loop checks need a loaded file, so the test stops at the next line if
    // loading gave no analysis.
    controller.initFromAudioFile (file);
    ASSERT_NE (controller.getAnalysable(), nullptr);

    PluginModelObject editorNode (&processorNode);
    ControlRow row;
    TopBarBinding binding (&editorNode, row, hooksRecordingErrors());

    EXPECT_EQ (binding.getState().hostMode, HostMode::standalone);
    EXPECT_FALSE (row.transport.getPlayButton().isPlaying()) << "the standalone transport, not the play-head state";
    EXPECT_EQ (binding.getState().editingMode, ClipBased) << "the standalone program always edits by clip";

    ASSERT_FALSE (controller.isLoopEnabled());
    // Calls the control's callback directly, as a click would, and the controller's loop switch
    // goes from off to on.
    row.transport.onLoop();
    EXPECT_TRUE (controller.isLoopEnabled());
    EXPECT_TRUE (row.transport.getLoopButton().isSelected());
    row.transport.onBackToStart();
    // The loop start is in seconds and the playback position in samples, hence the factor and the
    // rounding: a loop start at 1.5 s would be sample 72000.
    EXPECT_EQ (controller.getPlaybackStartPosition(), (juce::int64) std::llround (controller.getLoopStart() * 48000.0));
}

TEST_F (TopBarBindingTest, presetsSaveLoadStepAndRestoreTheDefault)
{
    FakeController controller;
    auto first = addAnalysable (controller, "a");
    auto second = addAnalysable (controller, "b");
    PluginModelObject editorNode (&controller);
    ControlRow row;
    TopBarBinding binding (&editorNode, row, hooksRecordingErrors());
    const auto folder = presetsFolder (first);
    // The default preset is written in the background, and restoring it further down needs the
    // file on disk.
    ASSERT_TRUE (waitForDefaultPresetIn (folder)) << "the first analysis writes the default";

    // Save: a new name goes into the presets folder with the extension.
    first->setParameterValue (bq_params::sibilanceAmount, 0.2f, ParameterChangeSource::user);
    // With an empty path the name alone decides the file; a given path would decide it instead.
    row.presetControl.onSavePreset ("Soft", {});
    const auto soft = folder.getChildFile ("Soft.QV");
    ASSERT_TRUE (soft.existsAsFile());
    // Moves the amount from 0.2 to 0.9 before the second save, so that loading "Soft" later makes
    // a visible change.
    first->setParameterValue (bq_params::sibilanceAmount, 0.9f, ParameterChangeSource::user);
    row.presetControl.onSavePreset ("Hard", {});
    EXPECT_EQ (row.presetControl.getButton().getText(), "Hard");

    row.presetControl.onMenuOpening();
    const auto& items = row.presetControl.getMenu().getState().items;
    ASSERT_EQ (items.size(), 2u) << "the default preset is not in the list";

    // Choosing loads into both analyses, as one undo step, and queues both once the steps pause.
    first->removeFromAnalysisQueue();
    // The parameter changes above may have queued work. Starting from an empty queue makes the
    // counts below speak for the preset load alone.
    second->removeFromAnalysisQueue();
    row.presetControl.onPresetChosen (soft.getFullPathName());
    EXPECT_FLOAT_EQ ((float) first->getParameterValue (bq_params::sibilanceAmount), 0.2f);
    EXPECT_FLOAT_EQ ((float) second->getParameterValue (bq_params::sibilanceAmount), 0.2f);
    EXPECT_EQ (controller.getUndoManager()->getUndoDescription(), "Preset load: Soft.QV");
    EXPECT_EQ (row.presetControl.getButton().getText(), "Soft");
    EXPECT_TRUE (binding.hasPendingReanalysis());
    EXPECT_EQ (queued (controller, first), 0);
    // Runs the postponed queueing at once instead of waiting for the pause. Until then the
    // parameters have changed but no chunk is queued.
    binding.flushPendingReanalysis();
    EXPECT_GT (queued (controller, first), 0);
    EXPECT_GT (queued (controller, second), 0);

    // Holding "." steps through the presets; nothing is queued until the steps pause.
    first->removeFromAnalysisQueue();
    second->removeFromAnalysisQueue();
    // With two presets, ten steps wrap around and end on "Soft", where they began. The reanalysis
    // must still be queued, because the loads in between changed the parameters.
    for (int repeat = 0; repeat < 10; ++repeat)
        EXPECT_TRUE (row.presetControl.stepPreset (+1));
    EXPECT_EQ (queued (controller, first), 0);
    EXPECT_TRUE (binding.hasPendingReanalysis());
    binding.flushPendingReanalysis();
    EXPECT_GT (queued (controller, first), 0);
    EXPECT_FALSE (binding.hasPendingReanalysis());

    // Loading the preset already in place changes nothing and queues nothing.
    first->removeFromAnalysisQueue();
    second->removeFromAnalysisQueue();
    // Takes the key from the menu state, so the same preset is chosen again. Its values are
    // already in place, and with no difference there is nothing to reanalyse.
    const auto current = row.presetControl.getMenu().getState().currentKey;
    row.presetControl.onPresetChosen (current);
    EXPECT_FALSE (binding.hasPendingReanalysis());

    // Restore Default: only the first analysis, and what it changes is queued again.
    row.presetControl.onRestoreDefault();
    EXPECT_EQ (controller.getUndoManager()->getUndoDescription(), "Preset load: Default.QV");
    EXPECT_EQ (first->getParameterValue (bq_params::lastLoadedPresetName).toString(), "Default");
    // `second` keeps the name of the preset it got while stepping, which shows that the restore
    // passed it by.
    EXPECT_NE (second->getParameterValue (bq_params::lastLoadedPresetName).toString(), "Default");
    binding.flushPendingReanalysis();
    EXPECT_GT (queued (controller, first), 0);
    // `second` was taken out of the queue before the restore and nothing has changed it since, so
    // its count stays 0.
    EXPECT_EQ (queued (controller, second), 0);

    // Save as Default overwrites the default with the current settings.
    first->setParameterValue (bq_params::mouthNoiseStrength, 0.1f, ParameterChangeSource::user);
    row.presetControl.onSaveAsDefault();
    // Reads the file back through the other analysis, which was not given 0.1 itself. The value
    // can therefore only have come from disk.
    second->getPresetFileManager()->loadPreset (folder.getChildFile ("Default.QV"));
    EXPECT_FLOAT_EQ ((float) second->getParameterValue (bq_params::mouthNoiseStrength), 0.1f);
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
}

TEST_F (TopBarBindingTest, aFailedLoadTouchesNothingAndTellsTheUser)
{
    FakeController controller;
    auto first = addAnalysable (controller, "a");
    PluginModelObject editorNode (&controller);
    ControlRow row;
    TopBarBinding binding (&editorNode, row, hooksRecordingErrors());
    auto undoManager = controller.getUndoManager();
    // Starts with an empty history, so that canUndo() being false afterwards means the failed load
    // opened no undo step.
    undoManager->clearUndoHistory();
    first->removeFromAnalysisQueue();

    const auto folder = presetsFolder (first);
    // Three ways to fail: a file that doesn't exist, a folder in place of a file, and an empty
    // juce::File without a path.
    for (const auto& file : { folder.getChildFile ("Gone.QV"), folder, juce::File() })
    {
        SCOPED_TRACE (file.getFullPathName());
        errors.clear();
        binding.loadPreset (file);
        EXPECT_FALSE (undoManager->canUndo()) << "no empty undo step";
        EXPECT_FALSE (binding.hasPendingReanalysis());
        EXPECT_EQ (queued (controller, first), 0);
        // Exactly one message is expected per attempt; the list is cleared for each round so that
        // earlier messages don't count.
        ASSERT_EQ (errors.size(), 1);
        EXPECT_THAT (errors[0].toStdString(), ::testing::StartsWith ("Error: "));
    }

    // Restoring a default that is not there fails the same way.
    ASSERT_TRUE (waitForDefaultPresetIn (folder));
    // The wait has to come before the deletion: a background save that finished later would bring
    // the file back, and the restore would then succeed.
    folder.getChildFile ("Default.QV").deleteFile();
    errors.clear();
    row.presetControl.onRestoreDefault();
    EXPECT_FALSE (undoManager->canUndo());
    EXPECT_EQ (errors.size(), 1);
}

TEST_F (TopBarBindingTest, savingRechecksTheNameAndStaysInsideThePresetsFolder)
{
    FakeController controller;
    auto first = addAnalysable (controller, "a");
    PluginModelObject editorNode (&controller);
    ControlRow row;
    TopBarBinding binding (&editorNode, row, hooksRecordingErrors());
    const auto folder = presetsFolder (first);
    const auto outside = home().getChildFile ("outside.QV");

    struct Case
    {
        const char* name;
        juce::String path;
        bool saved;
    };
    // Without a path the name is judged: the first three hold a slash, equal the default's name or
    // are blank. With a path the target must end up below the folder and keep the extension, so
    // "Dotted" fails although its text begins with the folder. "Nested" names a subfolder and is
    // accepted, and "  Trimmed " is saved as Trimmed.QV.
    const Case cases[] = {
        { "../outside", {}, false },
        { "Default", {}, false },
        { "  ", {}, false },
        { "Elsewhere", outside.getFullPathName(), false },
        { "Dotted", folder.getFullPathName() + "/../../outside.QV", false },
        { "NoExtension", folder.getChildFile ("Plain.txt").getFullPathName(), false },
        { "Nested", folder.getChildFile ("Talk/Nested.QV").getFullPathName(), true },
        { "  Trimmed ", {}, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        errors.clear();
        binding.savePreset (c.name, c.path);
        EXPECT_EQ (errors.isEmpty(), c.saved) << errors.joinIntoString ("\n");
    }
    // The messages alone would not prove that nothing was written, so the disk is checked as well.
    EXPECT_FALSE (outside.existsAsFile());
    EXPECT_FALSE (home().getChildFile ("outside.QV").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Talk/Nested.QV").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Trimmed.QV").existsAsFile());

    // A link inside the folder that leads out of it is followed, and refused.
    const auto link = folder.getChildFile ("Link.QV");
    // Known content in the target shows whether a save went through the link. The link's own path
    // lies in the folder and has the extension, so its text gives no ground for refusal.
    ASSERT_TRUE (outside.replaceWithText ("keep"));
    ASSERT_TRUE (outside.createSymbolicLink (link, true));
    errors.clear();
    binding.savePreset ("Link", link.getFullPathName());
    EXPECT_EQ (errors.size(), 1);
    EXPECT_EQ (outside.loadFileAsString(), "keep");
}

TEST_F (TopBarBindingTest, editingModeReachesTheEditorViewAndItsDescendants)
{
    FakeController controller;
    auto first = addAnalysable (controller, "a");
    first->setParameterValue (bq_params::editingMode, "Track-Based", ParameterChangeSource::user);
    EditingModeRecorder editorView (&controller);
    EditingModeRecorder below (&editorView);
    // The editor node hangs below the same view as `below`, so the tree runs from the controller
    // through editorView to both.
    PluginModelObject editorNode (&editorView);
    ControlRow row;
    TestBinding binding (&editorNode, row, hooksRecordingErrors(), &editorView);

    EXPECT_EQ (binding.getState().editingMode, TrackBased);
    EXPECT_EQ (row.editingSelect.getEditingMode(), TrackBased);

    // A mode read from the analysis is shown at once and applied at the next full refresh.
    first->setParameterValue (bq_params::editingMode, "Clip-Based", ParameterChangeSource::user);
    EXPECT_EQ (row.editingSelect.getEditingMode(), ClipBased);
    // Neither the mode found at construction nor this change has been passed on to the view so
    // far; the refresh below does that.
    EXPECT_TRUE (editorView.modes.isEmpty());
    binding.refresh();
    // 2 is the value of ClipBased, the mode set above.
    EXPECT_EQ (editorView.modes, (juce::Array<int> { 2 }));
    EXPECT_EQ (below.modes, (juce::Array<int> { 2 }));
    binding.refresh();
    EXPECT_EQ (editorView.modes.size(), 1) << "the same mode is not applied again";

    // A choice made in the control is applied at once, without a refresh, and reaches the view and
    // its child once each.
    row.editingSelect.chooseItem (0);
    EXPECT_EQ (editorView.modes, (juce::Array<int> { 2, 1 }));
    EXPECT_EQ (below.modes, (juce::Array<int> { 2, 1 }));

    // A hook replaces the propagation.
    juce::Array<int> hooked;
    auto hooks = hooksRecordingErrors();
    hooks.applyEditingMode = [&] (EditingMode mode) { hooked.add ((int) mode); };
    ControlRow otherRow;
    TestBinding hookedBinding (&editorNode, otherRow, hooks, &editorView);
    otherRow.editingSelect.chooseItem (0);
    // Checked with contains, so the hook may run more than once. The view's count staying at 2
    // shows that the default propagation did not run beside the hook.
    EXPECT_TRUE (hooked.contains (1));
    EXPECT_EQ (editorView.modes.size(), 2);
}

TEST_F (TopBarBindingTest, withoutControllersActionsDoNothingAndHelpOpensTheManual)
{
    FakeController controller;
    controller.pluginMode = pluginModeTransfer;
    addAnalysable (controller, "a");
    PluginModelObject editorNode (&controller);
    ControlRow row;
    int settingsOpened = 0;
    auto hooks = hooksRecordingErrors();
    hooks.openSettings = [&] { ++settingsOpened; };
    TopBarBinding binding (&editorNode, row, hooks);

    // The plug-in mode says transfer, but the tree holds no transfer controller to take the
    // request, so the control has to keep its state.
    row.transferSelect.chooseItem (0);
    EXPECT_FALSE (row.transferSelect.isRecording()) << "no transfer controller, nothing changes";
    // No check follows these two calls: they pass by returning normally although there is no
    // standalone controller to act on.
    row.transport.onBackToStart();
    row.transport.onLoop();

    row.utilityButtons.onSettings();
    EXPECT_EQ (settingsOpened, 1);
    // The hook just reports the click. The button's selected look is set separately through this
    // call, by whoever opens or closes the settings.
    binding.setSettingsOpen (true);
    EXPECT_TRUE (row.utilityButtons.getSettingsButton().isSelected());

    juce::StringArray opened;
    // The launcher is shared state outside the fixture and captures the local `opened` by
    // reference. It must be reset before the test ends, or a later call would write to a list that
    // is gone.
    setBrowserLauncher ([&] (const juce::StringArray& arguments) {
        opened.add (arguments[1]);
        return true;
    });
    row.utilityButtons.onHelp();
    setBrowserLauncher (nullptr);
    EXPECT_EQ (opened, (juce::StringArray { manualAddressFor (productVersion()) }));
}

TEST_F (TopBarBindingTest, exportOffersTheRenderedFileInAHostAndAsksForARateStandalone)
{
    FakeController controller;
    controller.pluginMode = pluginModeTransfer;
    auto first = addAnalysable (controller, "take");
    first->initProcessedFile();
    PluginModelObject editorNode (&controller);
    ControlRow row;
    TopBarBinding binding (&editorNode, row, hooksRecordingErrors());

    // In a host the file is made at once and offered for dragging, with no question about the
    // sample rate.
    row.exportControl.chooseItem (0);
    const auto exported = row.exportControl.getDragFile();
    EXPECT_TRUE (exported.existsAsFile()) << exported.getFullPathName();
    EXPECT_THAT (exported.getFileName().toStdString(), ::testing::EndsWith ("_processed_audio.wav"));
    EXPECT_TRUE (row.exportControl.isDragOffered());
    EXPECT_EQ (row.exportControl.getButton().getText(), "Drag Me");
    EXPECT_FALSE (row.exportControl.getMenuItems()[2].enabled) << "no cleaned voice yet, no isolated noise";

    // The standalone program asks for the sample rate first (then a save dialog follows).
    FakeController standalone;
    standalone.pluginMode = pluginModeStandalone;
    addAnalysable (standalone, "solo");
    PluginModelObject standaloneEditor (&standalone);
    ControlRow standaloneRow;
    juce::Array<double> asked;
    auto hooks = hooksRecordingErrors();
    // Notes the suggested rate and drops the callback it is given. The export therefore stops at
    // the question, and no save dialog opens during the test.
    hooks.askExportSampleRate = [&] (double rate, std::function<void (double)>) { asked.add (rate); };
    TopBarBinding standaloneBinding (&standaloneEditor, standaloneRow, hooks);
    standaloneRow.exportControl.chooseItem (0);
    // The suggested rate is 48000, the rate of both the controller and the audio file.
    EXPECT_EQ (asked, (juce::Array<double> { 48000.0 }));
    EXPECT_FALSE (standaloneRow.exportControl.isDragOffered());
}

TEST (PresetFileContainment, onlyFilesBelowTheFolderWithTheExtension)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bq-presets-check");
    folder.createDirectory();
    // The files themselves need not exist; the path decides. "sub/../C.QV" comes back into the
    // folder, while "../D.QV" leaves it. The "-other" folder begins with the same characters but
    // is a sibling, so comparing text prefixes would not do. The extension ignores case, ".QV" has
    // no name before it, and the folder is not below itself.
    const std::pair<juce::String, bool> cases[] = {
        { folder.getChildFile ("A.QV").getFullPathName(), true },
        { folder.getChildFile ("sub/B.qv").getFullPathName(), true },
        { folder.getFullPathName() + "/sub/../C.QV", true },
        { folder.getFullPathName() + "/../D.QV", false },
        { folder.getFullPathName() + "-other/E.QV", false },
        { folder.getChildFile (".QV").getFullPathName(), false },
        { folder.getChildFile ("F.txt").getFullPathName(), false },
        { folder.getFullPathName(), false },
    };
    for (const auto& [path, inside] : cases)
        EXPECT_EQ (isPresetFileInside (juce::File (path), folder, ".QV"), inside) << path;
    // EXPECT checks don't end the test, so the folder is removed even when a row fails.
    folder.deleteRecursively();
}
