/*
 * Joins one plug-in instance's model to its window. The constructor builds the workspace, its
 * hooks, the feeds and the top bar; after that a 30 Hz timer pulls clips, tempo, loop and analysis
 * status from the model into the workspace. Model callbacks mainly call wake(), which restarts the
 * timer, and timerCallback() stops it again after a quiet second when a StandaloneController sits
 * above the editor. User actions travel the other way, through hooks and key commands, to the
 * playback handler, the controller or the settings. A loop request stays in pendingLoop while it
 * is reconciled with what the transport reports. The hooks capture this editor, so the destructor
 * takes the parts down in a deliberate order.
 */
#include "AudioProcessorEditor.h"

#include "UiOpenEvents.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/files/batch/BatchInputFiles.h>
#include <Brisquel/files/import/StandaloneFileImporter.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/processor/instance/InstanceController.h>
#include <Brisquel/processor/transfer/TransferController.h>
#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/standalone/controller/StandaloneController.h>
#include <Brisquel/ui/dialogs/popups/ExportSampleRatePopup.h>
#include <Brisquel/ui/editor/curves/ModelCurveIntents.h>
#include <Brisquel/ui/editor/feeds/ModeFeed.h>
#include <Brisquel/ui/editor/feeds/TimelineFeed.h>
#include <Brisquel/ui/editor/focus/KeyFocusKeeper.h>
#include <Brisquel/ui/editor/intents/ModelSpotIntents.h>
#include <Brisquel/ui/editor/shell/ProductDialogs.h>
#include <Brisquel/ui/editor/workspace/LoopBridge.h>
#include <Brisquel/ui/inspector/model/ModelIntents.h>
#include <Brisquel/ui/inspector/panes/InspectorPanel.h>
#include <Brisquel/ui/theme/CustomLookAndFeel.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/timeline/view/TimelineView.h>
#include <Brisquel/ui/top_bar/TopBarBinding.h>
#include <Brisquel/ui/top_bar/TopBarFill.h>

#include <qv_dsp/playback/PlayHeadState.h>
#include <qv_gui/accessibility/ScreenReader.h>
#include <qv_gui/timeline/TimelineBarRequestHandler.h>
#include <qv_instrumentation/qv_instrumentation.h>

namespace
{
using bq2::shortcuts::Action;

constexpr int tooltipDelayMs = 700;
constexpr int restAfterTicks = 30; // a second of the refresh's 30 ticks

void sendEvent (const juce::String& name)
{
    qv_instrumentation::trackEvent (name, {});
}

// Both JUCE base classes need the processor before the constructor body can run, so the check sits
// in this helper. jassert works in debug builds only: callers must pass an instance whose
// processor is set.
juce::AudioProcessor& processorOf (const std::shared_ptr<InstanceController>& instance)
{
    jassert (instance != nullptr && instance->processor != nullptr);
    return *instance->processor;
}

// Starts at the parent, so a node never finds itself, and returns the nearest controller above it.
// A null result also steers the loop code towards the host's transport and keeps the refresh timer
// from resting.
StandaloneController* findStandaloneController (PluginModelObject& node)
{
    for (auto* n = node.getParent(); n != nullptr; n = n->getParent())
        if (auto* controller = dynamic_cast<StandaloneController*> (n))
            return controller;
    return nullptr;
}

// Returns at once without waiting for the user. Its signature fits the showError and showProblem
// hooks, which take it directly.
void showWarning (const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, {}, message);
}

/** Hands the importer's file to the standalone controller above the editor. */
class ControllerFileTarget : public StandaloneAudioFileTarget
{
public:
    explicit ControllerFileTarget (StandaloneController& c) : controller (c) {}
    juce::Result initFromAudioFile (const juce::File& file) override { return controller.initFromAudioFile (file); }

private:
    // Not owned. The controller has to outlive this target, which is made anew each time the
    // importer asks for one.
    StandaloneController& controller;
};
} // namespace

namespace bq2::editor
{
namespace
{
    EditorDialogs::Factory& dialogsFactory()
    {
        // A function-local static is built on first use, so setFactory() works even when called
        // from another file's static initialiser.
        static EditorDialogs::Factory factory;
        return factory;
    }
} // namespace

// Replaces the factory for the whole process. An editor calls create() once, in its constructor,
// so windows already open keep the dialogs they have.
void EditorDialogs::setFactory (Factory factory)
{
    dialogsFactory() = std::move (factory);
}

// Yields null when no factory was set or when the factory itself returns null. The editor then
// runs without dialogs, which is why dialogs is tested for null before use.
std::unique_ptr<EditorDialogs> EditorDialogs::create (AudioProcessorEditor& editor)
{
    return dialogsFactory() != nullptr ? dialogsFactory() (editor) : nullptr;
}
} // namespace bq2::editor

//==============================================================================
AudioProcessorEditor::AudioProcessorEditor (std::shared_ptr<InstanceController> instanceController)
    : juce::AudioProcessorEditorARAExtension (&processorOf (instanceController)),
      juce::AudioProcessorEditor (processorOf (instanceController)),
      PluginModelObject (instanceController->processor),
      instance (std::move (instanceController)),
      settings (ApplicationSettings::getInstance()),
      // The instance's own view state: the selection, zoom and hear choices outlive the window.
      viewState (instance, &instance->viewState)
{
    setComponentID ("PluginEditorComponent");
    CustomLookAndFeel::setAsDefault();
    // The look and feel is a member of this editor, so the destructor has to take this pointer
    // back before the member is destroyed.
    setLookAndFeel (&lookAndFeel);
    // An opaque component promises JUCE that paint() covers every pixel of its bounds.
    setOpaque (true);
    setWantsKeyboardFocus (true);

    // With an ARA editor view, this node hangs below it in the model tree. This comes before
    // initWorkspace() so that the intents, feeds and top bar built there start out with the final
    // parent.
    if (auto* editorView = instance->processor->getAraEditorViewNode())
        setParent (editorView);

    // The order of these three calls matters: initWorkspace() loads the view settings that
    // applyInitialSize() reads, and the resize limits should be in place before the first
    // setSize().
    initWorkspace();
    applyWindowConstraints();
    applyInitialSize();

    bq2::editor::recordUiOpened (bq2::editor::firstUiOpenFlagFile(), sendEvent);

    dialogs = bq2::editor::EditorDialogs::create (*this);
    if (dialogs != nullptr)
        dialogs->startPopups();

    // Fills the workspace once by hand, so its first paint does not have to wait for a timer tick.
    updateWorkspaceModel();
    updateAnalysisStatus();
    keyFocusKeeper = std::make_unique<bq2::editor::KeyFocusKeeper> (*this);
    tooltips = std::make_unique<bq2::editor::HoverTooltips> (*this, tooltipDelayMs);
    pointerWake.listenTo (this);
    wake();
}

AudioProcessorEditor::~AudioProcessorEditor()
{
    // The pointer listener goes before the timer is stopped, because a wake() arriving later would
    // start the timer again. The timer has to be stopped before the workspace goes, since
    // timerCallback() uses the workspace without a null test.
    pointerWake.listenTo (nullptr);
    detachHolds();
    stopTimer();
    keyFocusKeeper.reset();
    tooltips.reset();
    onBatchProgress = nullptr;
    exportRatePopup.reset();
    dialogs.reset();
    topBarBinding.reset();
    // The workspace holds raw pointers to two intents objects that are destroyed further down.
    // Clearing them first means that nothing can call through them while the workspace is being
    // destroyed.
    if (workspace != nullptr)
    {
        workspace->setSpotIntents (nullptr);
        workspace->curveIntents = nullptr;
    }
    // Goes before the importer and the feeds, because its hooks and drop target reach those
    // through this editor.
    workspace.reset();
    fileImporter.reset();
    modeFeed.reset();
    timelineFeed.reset();
    curveIntents.reset();
    spotIntents.reset();
    inspectorIntents.reset();
    // Settings changed during the session may still be in memory only; this writes them out if
    // anything is unsaved.
    if (settings != nullptr)
        settings->getPropertiesFile().saveIfNeeded();
    setLookAndFeel (nullptr);
    sendEvent ("gui_close");
    // Left to the end, so the parts destroyed above could still reach the model through this
    // node's parents.
    setParent (nullptr);
}

void AudioProcessorEditor::initWorkspace()
{
    // Without application settings, viewSettings keeps its default values and later changes last
    // as long as this window.
    if (settings != nullptr)
        viewSettings = bq_ui::loadViewSettings (*settings);

    inspectorIntents = std::make_unique<bq_ui::inspector::ModelIntents> (this);
    // The pinned flag is written here and left out of takeShellSettings(), so a later save from
    // the workspace does not overwrite it.
    inspectorIntents->onFixDescriptionPinned = [this] (bool pinned)
    {
        viewSettings.fixDescriptionPinned = pinned;
        storeViewSettings();
    };

    workspace = std::make_unique<bq2::editor::Workspace> (*viewState, *inspectorIntents, viewSettings, makeWorkspaceHooks());
    addAndMakeVisible (*workspace);

    // Both intents objects get a copy of this lookup. It searches by id on each call, so the id of
    // a recording that is no longer active gives null instead of an old object.
    const auto find = [this] (const juce::String& clipId) { return findAnalysable (clipId); };
    spotIntents = std::make_unique<bq2::editor::ModelSpotIntents> (find);
    workspace->setSpotIntents (spotIntents.get());
    curveIntents = std::make_unique<bq2::editor::ModelCurveIntents> (find);
    workspace->curveIntents = curveIntents.get();

    auto& timeline = workspace->getTimeline();
    timeline.setPlayheadSource (
        [this]
        {
            const auto state = playheadState();
            return bq_ui::timeline::PlayheadState { state.time, state.playing };
        });
    timeline.renderSpectraInBackground();
    workspace->setBarsAvailable (getPluginMode() != pluginModeStandalone);

    timelineFeed = std::make_unique<bq2::editor::TimelineFeed> (this);
    modeFeed = std::make_unique<bq2::editor::ModeFeed> (this, std::nullopt);
    if (getPluginMode() == pluginModeStandalone)
        connectFileDrop();

    bq2::top_bar::TopBarBinding::Hooks hooks;
    hooks.openSettings = [this] { showSettings(); };
    hooks.isHostTransportAvailable = [this]
    {
        auto* handler = getPlaybackRequestHandler();
        return handler != nullptr && handler->canRequestPlaybackPosition();
    };
    hooks.playheadSeconds = [this] { return playheadState().time; };
    // Reads the reconciled loop from syncLoopState(), not the transport's raw state, so the top
    // bar and the timeline agree.
    hooks.isLooping = [this] { return shownLoop.enabled; };
    hooks.showError = showWarning;
    hooks.askExportSampleRate = [this] (double rate, std::function<void (double)> chosen) { askExportSampleRate (rate, std::move (chosen)); };
    auto& topBarFill = workspace->getTopBarFill();
    topBarBinding = std::make_unique<bq2::top_bar::TopBarBinding> (this, topBarFill.getRow(), std::move (hooks));
    connectPlayAround();
    // Assigned after the binding has been built on the same row, so this handler is the one that
    // stays. The loop key ends up here as well, through performCommand().
    topBarFill.getRow().transport.onLoop = [this] { toggleLoop(); };
    topBarFill.update();
}

// Called while the workspace is being constructed, before the feeds and the top bar exist. The
// hooks therefore capture this editor and read its members when they are called, not now.
bq2::editor::Workspace::Hooks AudioProcessorEditor::makeWorkspaceHooks()
{
    bq2::editor::Workspace::Hooks hooks;
    hooks.seek = [this] (double seconds) { seekTo (seconds); };
    hooks.saveViewSettings = [this] (const bq_ui::ViewSettings& changed) { takeShellSettings (changed); };
    hooks.saveFollowPlayhead = [this] (bool follow)
    {
        if (settings != nullptr)
            bq_ui::saveFollowPlayhead (settings->getPropertiesFile(), follow);
    };
    // modeFeed is created after the workspace, so a call during the set-up finds null and does
    // nothing.
    hooks.refreshMode = [this]
    {
        if (modeFeed != nullptr)
            modeFeed->refresh();
    };
    hooks.isDialogShowing = [this] { return isDialogShowing(); };
    hooks.setLoopRange = [this] (juce::Range<double> range) { requestLoopRange (range); };
    hooks.refreshModel = [this] { updateWorkspaceModel(); };
    hooks.getRecordingProgress = [this]
    {
        bq2::editor::RecordingProgress progress;
        if (const auto transfer = getTransferController())
        {
            // Armed is not recording yet: the banner waits until the host's first block arrives.
            progress.recording = transfer->isRecording() && transfer->hasRecordingStart();
            const auto start = transfer->getRecordingStartSeconds();
            // A start of 0.0 is ambiguous on its own: it is also the value used when the start is
            // unknown. Readers have to look at startKnown first.
            progress.startKnown = start.has_value();
            progress.start = start.value_or (0.0);
            progress.length = transfer->getRecordedSeconds();
        }
        return progress;
    };
    return hooks;
}

// Returns the first match in the order of getActiveAnalysables(), skipping null entries. With the
// ids a, b and c, asking for b gives the second, an empty id gives the first and z gives null.
std::shared_ptr<Analysable> AudioProcessorEditor::findAnalysable (const juce::String& clipId)
{
    // A selection made from the keyboard names no clip: it means the first recording.
    for (const auto& analysable : getActiveAnalysables())
        if (analysable != nullptr && (clipId.isEmpty() || analysable->getId() == clipId))
            return analysable;
    return nullptr;
}

void AudioProcessorEditor::connectFileDrop()
{
    fileImporter = std::make_unique<StandaloneFileImporter> (this,
                                                             [this]() -> std::shared_ptr<StandaloneAudioFileTarget>
                                                             {
                                                                 // The controller is looked up when the importer
                                                                 // asks, not when the hook is made, since the
                                                                 // editor's parent in the model tree can change.
                                                                 // Without a controller the importer gets null.
                                                                 if (auto* controller = findStandaloneController (*this))
                                                                     return std::make_shared<ControllerFileTarget> (*controller);
                                                                 return nullptr;
                                                             });
    bq2::editor::FileDropTarget::Hooks hooks;
    hooks.isAudioFile = [] (const juce::File& file) { return StandaloneFileImporter::isSupportedAudioFile (file.getFullPathName()); };
    // Wraps a single file as a one-item drop at position 0, 0, so it takes the importer's ordinary
    // drop path.
    hooks.openFile = [this] (const juce::File& file) { fileImporter->filesDropped ({ file.getFullPathName() }, 0, 0); };
    hooks.showHint = [this] (const juce::String& text)
    {
        // Stored in a member because the mode model is rebuilt for other reasons too, and each
        // rebuild has to include the current hint.
        dropHint = text;
        updateModeModel();
        wake();
    };
    // Runs on the drop target's search thread: it touches only the file system.
    hooks.collectAudioFiles = [] (const juce::StringArray& paths, const std::atomic<bool>& cancelled)
    {
        batch::CollectLimits limits;
        // Points at the caller's own flag, so a cancel raised during the search can be seen from
        // inside collectInputFiles(). The flag has to live until that call returns.
        limits.cancelled = &cancelled;
        return batch::collectInputFiles (
            paths, [] (const juce::File& f) { return StandaloneFileImporter::isSupportedAudioFile (f.getFullPathName()); }, {}, limits);
    };
    hooks.openBatch = [this] (const juce::StringArray& paths) { showBatchDialog (paths); };
    hooks.showProblem = showWarning;
    workspace->fileDropTarget.setHooks (hooks);
}

void AudioProcessorEditor::connectPlayAround()
{
    auto& playAround = workspace->playAround;
    // Reports playing only when the sample rate is known, because without one playheadState()
    // cannot turn samples into a position.
    playAround.isPlaying = [this]
    {
        auto* state = getPlayHeadState();
        return state != nullptr && getSampleRate() > 0.0 && state->isPlaying.load();
    };
    playAround.getPosition = [this] { return playheadState().time; };
    playAround.setPosition = [this] (double seconds) { seekTo (seconds); };
    playAround.togglePlayback = [this] { return togglePlayback(); };
    auto* handler = getPlaybackRequestHandler();
    workspace->setPlayAroundAvailable (handler != nullptr && handler->canRequestPlaybackPosition());
}

void AudioProcessorEditor::applyWindowConstraints()
{
    const juce::PluginHostType host;
    const bool standalone = getPluginMode() == pluginModeStandalone;
    // Studio One and Pro Tools get no resize limits from here; other hosts and the standalone
    // product do.
    const bool ownLimits = ! standalone && (host.isStudioOne() || host.isProTools());
    if (! ownLimits)
        setResizeLimits (1040, 600, 4160, 2400);
    // The second argument of setResizable() shows JUCE's own corner grip, so it is left out for
    // hosts on this list. Cubase, for example, gets the limits but no grip, Pro Tools gets
    // neither, and the standalone product gets both, whatever the host detection says.
    const bool hostFrameResizes = ! standalone
                                  && (host.isProTools() || host.isCubase() || host.isCubaseBridged() || host.isNuendo()
                                      || host.isStudioOne() || host.isFruityLoops());
    setResizable (true, ! hostFrameResizes);
}

void AudioProcessorEditor::applyInitialSize()
{
    // Stays empty when JUCE reports no primary display, and initialEditorSize() then has to work
    // from the settings alone.
    juce::Rectangle<int> area;
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        area = display->userArea;
    const auto size = bq_ui::initialEditorSize (viewSettings, area);
    setSize (size.x, size.y);
    // Set after setSize(), so the resized() call it causes does not store the computed opening
    // size as if the user had chosen it.
    sized = true;
}

//==============================================================================
void AudioProcessorEditor::storeViewSettings()
{
    if (settings != nullptr)
        bq_ui::saveViewSettings (viewSettings, settings->getPropertiesFile());
}

// Copies just the fields that the workspace changes. The window size and the pinned flag belong to
// this editor, and taking the whole struct would put back whatever older values the workspace's
// copy holds.
void AudioProcessorEditor::takeShellSettings (const bq_ui::ViewSettings& changed)
{
    viewSettings.inspectorWidth = changed.inspectorWidth;
    viewSettings.laneHeight = changed.laneHeight;
    viewSettings.helpBarVisible = changed.helpBarVisible;
    viewSettings.waveformViewBottomDb = changed.waveformViewBottomDb;
    viewSettings.waveformViewTopDb = changed.waveformViewTopDb;
    viewSettings.tipsSeen = changed.tipsSeen;
    viewSettings.timelineUnit = changed.timelineUnit;
    storeViewSettings();
}

void AudioProcessorEditor::setViewSettings (const bq_ui::ViewSettings& changed)
{
    // The window size belongs to resized(), so it survives the assignment. If the incoming
    // settings say 1200 x 700 but the window has since been dragged to 1400 x 800, then 1400 x 800
    // is what gets stored.
    const int width = viewSettings.windowWidth, height = viewSettings.windowHeight;
    viewSettings = changed;
    viewSettings.windowWidth = width;
    viewSettings.windowHeight = height;
    if (workspace != nullptr)
        workspace->applyViewSettings (viewSettings);
    storeViewSettings();
}

void AudioProcessorEditor::showSettings()
{
    if (workspace == nullptr || dialogs == nullptr)
        return;
    // The top bar is marked as open only when the dialog call returns true; otherwise its state is
    // left alone.
    if (dialogs->showSettings() && topBarBinding != nullptr)
        topBarBinding->setSettingsOpen (true);
}

void AudioProcessorEditor::showBatchDialog (const juce::StringArray& files)
{
    if (workspace != nullptr && dialogs != nullptr)
        dialogs->showBatchDialog (files);
}

void AudioProcessorEditor::setBetaBadgeVisible (bool visible)
{
    betaBadgeVisible = visible;
    repaint();
}

bool AudioProcessorEditor::togglePlayback()
{
    wake();
    // The notice is for starting playback in the standalone product with no audio output. A
    // playhead that is already running takes the normal path, so playback can be stopped even
    // after the output has gone.
    if (getPluginMode() != pluginModeStandalone || playheadState().playing || ! bq2::editor::hasNoAudioOutput())
        return PluginModelObject::togglePlayback();

    // The play key asks the play-around first and the top bar after it: one notice for both.
    if (! noOutputNoticeShowing)
    {
        noOutputNoticeShowing = true;
        // The box is asynchronous and may be dismissed after the editor has closed. The
        // SafePointer turns null in that case, and the callback does not touch a destroyed object.
        juce::Component::SafePointer<AudioProcessorEditor> safeThis (this);
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, {},
                                                bq2::text::get (bq2::text::TextId::audioNoOutput), {}, this,
                                                juce::ModalCallbackFunction::create (
                                                    [safeThis] (int)
                                                    {
                                                        if (safeThis != nullptr)
                                                            safeThis->noOutputNoticeShowing = false;
                                                    }));
    }
    return false;
}

//==============================================================================
AudioProcessorEditor::PlayheadState AudioProcessorEditor::playheadState()
{
    auto* state = getPlayHeadState();
    const double rate = getSampleRate();
    // Written as a negated comparison so that a NaN rate is refused along with zero and negative
    // ones.
    if (state == nullptr || ! (rate > 0.0))
        return {};
    const auto samples = state->getTimeInSamples();
    // At 48000 Hz, 96000 samples give 2.0 seconds. If the position is unknown the time is 0.0, but
    // the playing flag is still reported.
    return { samples.has_value() ? (double) *samples / rate : 0.0, state->isPlaying.load() };
}

// A request is dropped without notice when there is no handler or the host does not accept
// positions.
void AudioProcessorEditor::seekTo (double seconds)
{
    if (auto* handler = getPlaybackRequestHandler(); handler != nullptr && handler->canRequestPlaybackPosition())
        handler->requestPlaybackPosition (seconds);
}

// No value means there is no usable tempo: no playhead state, a bpm that is zero, negative or NaN,
// or a time signature with a part that is not positive.
std::optional<bq2::editor::Tempo> AudioProcessorEditor::tempo()
{
    auto* state = getPlayHeadState();
    if (state == nullptr)
        return std::nullopt;
    const double bpm = state->bpm.load();
    const auto signature = state->timeSignature.load();
    if (! (bpm > 0.0) || signature.numerator <= 0 || signature.denominator <= 0)
        return std::nullopt;
    return bq2::editor::Tempo { bpm, signature.numerator, signature.denominator };
}

//==============================================================================
void AudioProcessorEditor::timerCallback()
{
    updateWorkspaceModel();
    // Runs before the top bar refresh, because the binding's isLooping hook reads the shownLoop
    // that is set here.
    syncLoopState();
    if (topBarBinding != nullptr)
        topBarBinding->refreshTransport();
    workspace->updateInteractionState();

    // A hold whose release never came (the button is already up) must not keep the analysis
    // queue stopped.
    if (isHeld() && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
        && juce::Time::getMillisecondCounterHiRes() - getHeldSinceMs() > 500.0)
        cancelHolds();

    // Every third tick of the 30 Hz timer, so the analysis status is read about ten times a
    // second.
    if (++tickCount >= 3)
    {
        tickCount = 0;
        updateAnalysisStatus();
    }

    // At rest the refresh and the playhead's frames stop after a second with nothing to
    // watch; changes wake them.
    if (! hasNothingToWatch())
        quietTicks = 0;
    else if (++quietTicks >= restAfterTicks)
    {
        // From here on nothing is polled. wake() undoes both steps, so any new source of change
        // that the window has to show must call it.
        stopTimer();
        workspace->getTimeline().setPlayheadWatched (false);
    }
}

void AudioProcessorEditor::wake()
{
    quietTicks = 0;
    // Starting a JUCE timer that is already running restarts its countdown. Without this test, a
    // quick series of wake() calls could keep pushing the next tick back.
    if (! isTimerRunning())
        startTimerHz (30);
    if (workspace != nullptr)
        workspace->getTimeline().setPlayheadWatched (true);
}

bool AudioProcessorEditor::hasNothingToWatch()
{
    // In a host this is always false: tempo changes are found by polling, so the timer has to keep
    // running. A pending loop request also counts as something to watch, since syncLoopState() has
    // to go on reconciling it.
    return findStandaloneController (*this) != nullptr && ! playheadState().playing && ! isHeld() && pendingLoop == std::nullopt
           && analysisSettled && ! isDialogShowing() && (timelineFeed == nullptr || ! timelineFeed->isDirty())
           && (modeFeed == nullptr || ! modeFeed->isDirty());
}

// Like most of the callbacks that follow, this does no work of its own. The next tick rebuilds
// what the feeds report as dirty, so a burst of changes leads to one rebuild instead of many.
void AudioProcessorEditor::modelObjectAdded (PluginModelObject*) { wake(); }
void AudioProcessorEditor::chunkAudioContentChanged (std::shared_ptr<AnalysableChunk>) { wake(); }
void AudioProcessorEditor::chunkGuiContentChanged (std::shared_ptr<AnalysableChunk>) { wake(); }
void AudioProcessorEditor::sectionRegionsChanged (Analysable*, juce::Range<double>) { wake(); }
void AudioProcessorEditor::parameterChanged (std::shared_ptr<Analysable>, const AnalysableParameter& parameter, const juce::var&,
                                              ParameterChangeSource)
{
    // Done at once instead of on the next tick, unlike the model updates that the feeds collect.
    if (parameter == bq_params::listenModeActiveSection && workspace != nullptr)
        workspace->followListenTarget();
    wake();
}
void AudioProcessorEditor::analysablePlaybackRegionChanged() { wake(); }
void AudioProcessorEditor::analysisManagerStateChanged (AnalysisManager*, bool) { wake(); }
void AudioProcessorEditor::sampleRateChanged (double) { wake(); }
void AudioProcessorEditor::formatChanged (std::shared_ptr<Analysable>) { wake(); }
void AudioProcessorEditor::loopChanged() { wake(); }
void AudioProcessorEditor::playbackStateChanged() { wake(); }
void AudioProcessorEditor::transferStateChanged() { wake(); }

void AudioProcessorEditor::updateWorkspaceModel()
{
    if (workspace == nullptr)
        return;
    // A host changes its tempo without any change of the model: read it on every tick (the
    // workspace ignores an equal one).
    workspace->setTempo (tempo());
    if (timelineFeed == nullptr)
        return;
    if (timelineFeed->isDirty())
    {
        auto model = timelineFeed->updateModel();
        // Has to be read before the model is moved into the workspace on the next line.
        const bool nowHasClips = ! model.clips.empty();
        workspace->setTimelineModel (std::move (model));
        if (nowHasClips != hasClips)
        {
            // Set first, because updateModeModel() reads the member. The first clip turns false
            // into true and rebuilds the mode model; a second clip changes nothing here.
            hasClips = nowHasClips;
            updateModeModel();
        }
    }
    if (modeFeed != nullptr && modeFeed->isDirty())
        updateModeModel();
}

// Combines the feed's state with hasClips and dropHint. The feed is not told about those two, so
// code that changes either of them has to call this itself.
void AudioProcessorEditor::updateModeModel()
{
    if (workspace != nullptr && modeFeed != nullptr)
        workspace->setModeModel (bq2::editor::makeModeModel (modeFeed->makeState (hasClips, dropHint)));
}

void AudioProcessorEditor::updateAnalysisStatus()
{
    auto* manager = getAnalysisManager();
    if (workspace == nullptr || manager == nullptr)
        return;
    // One snapshot serves both the status box and the progress spans, so the two cannot show
    // different moments.
    const auto status = manager->getStatus();
    const auto update = analysisBox.update (status, juce::Time::getMillisecondCounterHiRes());
    // Waiting counts as unsettled even though nothing is running yet; otherwise the timer could
    // stop while work is still queued. A failed or complete state lets it rest.
    analysisSettled = ! update.state.running && update.state.kind != bq2::editor::AnalysisBoxState::kindWaiting;
    workspace->setAnalysisState (update.state);
    if (timelineFeed != nullptr)
        workspace->setProgressSpans (timelineFeed->updateProgress (status));
    if (update.announcement.isNotEmpty())
        qv_gui::announceForScreenReader (update.announcement, 0);
}

bq2::editor::TransportLoop AudioProcessorEditor::readTransportLoop()
{
    if (auto* controller = findStandaloneController (*this))
    {
        bq2::editor::TransportLoop loop;
        loop.hasRange = true;
        loop.enabled = controller->isLoopEnabled();
        loop.start = controller->getLoopStart();
        // Keeps the range from running backwards: a start of 4.0 with an end of 2.5 becomes an
        // empty range at 4.0.
        loop.end = juce::jmax (loop.start, controller->getLoopEnd());
        return loop;
    }
    // The host's loop points in quarters with its tempo map; a host without one gives no range.
    return bq2::editor::readLoop (*this);
}

void AudioProcessorEditor::syncLoopState()
{
    if (workspace == nullptr)
        return;
    shownLoop = bq2::editor::reconcileLoop (readTransportLoop(), pendingLoop, juce::Time::getMillisecondCounterHiRes(), 1000.0);
    // Stays empty when the transport gives no range, which tells the timeline that there is no
    // loop to draw.
    std::optional<bq_ui::timeline::LoopState> shown;
    if (shownLoop.hasRange)
        shown = bq_ui::timeline::LoopState { shownLoop.start, shownLoop.end, shownLoop.enabled };
    workspace->getTimeline().setLoopRange (shown);
}

void AudioProcessorEditor::requestLoopRange (juce::Range<double> range)
{
    wake();
    // The seek is sent whether or not the host accepts loop regions, so the playhead still goes to
    // the start of the range in a host that takes positions only.
    seekTo (range.getStart());
    auto* handler = getPlaybackRequestHandler();
    if (handler != nullptr && handler->canRequestLoopRegion())
    {
        qv_gui::TimelineBarLoopRegion region;
        region.active = true;
        region.enabled = true;
        region.start = range.getStart();
        region.end = range.getEnd();
        handler->requestLoopRegion (region, false);
        // Remembered only if the region was really sent. Otherwise the sync below goes by the
        // transport and any earlier request.
        pendingLoop = bq2::editor::LoopRequest { true, range.getStart(), range.getEnd(), true, juce::Time::getMillisecondCounterHiRes() };
    }
    syncLoopState();
}

void AudioProcessorEditor::toggleLoop()
{
    wake();
    // Inverts what the user sees, which can differ from the transport while a request is pending.
    const bool wanted = ! shownLoop.enabled;
    if (auto* controller = findStandaloneController (*this))
    {
        // The controller offers a toggle, not a setter. If it is already in the wanted state,
        // toggling would move it away from that.
        if (controller->isLoopEnabled() != wanted)
            controller->toggleLoop();
    }
    else if (! bq2::editor::setLoopEnabled (*this, wanted))
    {
        return; // only an ARA host takes the request; the others keep their loop switch
    }

    bq2::editor::LoopRequest request;
    request.enabled = wanted;
    // Carries over the range of an unfinished request. If a loop from 2 to 6 seconds was just
    // requested and the switch is pressed before the transport catches up, the new request still
    // holds 2 to 6.
    if (pendingLoop && pendingLoop->hasRange)
    {
        request.start = pendingLoop->start;
        request.end = pendingLoop->end;
        request.hasRange = true;
    }
    request.requestedAt = juce::Time::getMillisecondCounterHiRes();
    pendingLoop = request;
    syncLoopState();
}

//==============================================================================
void AudioProcessorEditor::interactionHoldChanged (bool held)
{
    wake();
    if (held)
    {
        // The manager is remembered so that the release resumes the very one that was suspended,
        // even if getAnalysisManager() would return another by then.
        heldAnalysisManager = getAnalysisManager();
        if (auto* manager = heldAnalysisManager.get())
            manager->suspendQueueing();
        return;
    }
    if (auto* manager = heldAnalysisManager.get())
        manager->resumeQueueing();
    // Forgetting the manager keeps a second release from resuming the queue twice.
    heldAnalysisManager = nullptr;
}

void AudioProcessorEditor::setScaleFactor (float newScale)
{
    // JUCE's own handling scales this editor only; a global desktop scale would resize
    // every other instance's window in the same host too.
    juce::AudioProcessorEditor::setScaleFactor (newScale);
}

//==============================================================================
bq2::shortcuts::KeyContext AudioProcessorEditor::makeKeyContext()
{
    bq2::shortcuts::KeyContext context;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // With nothing focused the pointer is null, the casts give null and both flags are false.
    context.textEditing = dynamic_cast<juce::TextEditor*> (focused) != nullptr;
    context.sliderFocused = dynamic_cast<juce::Slider*> (focused) != nullptr;
    context.standalone = getPluginMode() == pluginModeStandalone;
    context.proToolsHost = juce::PluginHostType().isProTools();
    context.popupOpen = isDialogShowing();
    return context;
}

bool AudioProcessorEditor::keyPressed (const juce::KeyPress& press)
{
    wake();
    const auto key = bq2::shortcuts::keyFromKeyPress (press);
    // False tells JUCE that the key was not used, so it can travel on to the parent component and
    // the host.
    return key.has_value() && handleKey (*key);
}

bool AudioProcessorEditor::handleKey (const bq2::shortcuts::Key& key)
{
    if (workspace == nullptr)
        return false;
    const auto context = makeKeyContext();
    if (context.popupOpen)
    {
        // A dialog is up: Escape is its own; the other keys do nothing, and a spot-editing
        // key is still kept from the host.
        if (key.kind == bq2::shortcuts::KeyKind::escape && ! key.alt && ! key.shift && ! key.command)
            return escape();
        return workspace->swallowsKey (key, context);
    }
    // Passes this editor as the receiver for commands that are not the workspace's own;
    // performCommand() carries those out.
    return workspace->handleKey (key, context, *this);
}

// While a popup is visible a second request is dropped and its callback is never called. A popup
// that has been hidden is replaced by a new one.
void AudioProcessorEditor::askExportSampleRate (double currentRate, std::function<void (double)> chosen)
{
    // The open popup keeps its own request.
    if (exportRatePopup != nullptr && exportRatePopup->isVisible())
        return;
    exportRatePopup = std::make_unique<ExportSampleRatePopup> (currentRate);
    exportRatePopup->onExport = std::move (chosen);
    exportRatePopup->showOn (this);
}

// Besides steering keys away from the workspace, a true result keeps the refresh timer from
// resting.
bool AudioProcessorEditor::isDialogShowing()
{
    return (dialogs != nullptr && dialogs->isOpen()) || bq2::editor::hasOnTopChild (*this);
}

bool AudioProcessorEditor::escape()
{
    // A popup that stays on top of the editor handles its own Escape.
    if (auto* child = bq2::editor::findOnTopChild (*this))
        return child->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // The || stops at the first part that closes something, so one Escape takes away one layer:
    // overlays first, then dialogs.
    return bq2::widgets::Overlay::closeTopmost (getShell()) || (dialogs != nullptr && dialogs->closeTopmost());
}

bool AudioProcessorEditor::performCommand (const bq2::shortcuts::Command& command)
{
    if (workspace == nullptr)
        return false;
    auto& row = workspace->getTopBarFill().getRow();
    // Treats an unset callback as an unhandled command, so the result is false and the key is not
    // swallowed for nothing.
    const auto call = [] (const std::function<void()>& callback)
    {
        if (callback == nullptr)
            return false;
        callback();
        return true;
    };

    switch (command.action)
    {
        // The workspace is asked first and the top bar follows only if it returns false.
        case Action::playPause: return workspace->togglePlayback() || call (row.transport.onPlay);
        case Action::playAround: return workspace->playAroundSelection();
        case Action::undo: return call (row.utilityButtons.onUndo);
        case Action::redo: return call (row.utilityButtons.onRedo);
        case Action::toggleLoop: return call (row.transport.onLoop);
        case Action::backToStart: return call (row.transport.onBackToStart);
        case Action::openSettings: return call (row.utilityButtons.onSettings);
        case Action::exportAudio:
            if (row.exportControl.onExport == nullptr)
                return false;
            row.exportControl.onExport (bq_ui::ExportAction::processedVoice);
            return true;
        case Action::toggleBypass: return workspace->toggleBypass();
        // The empty list opens the batch dialog without any files chosen.
        case Action::processSeveralFiles: showBatchDialog ({}); return true;

        // The workspace's own keys: the lanes, spots, zoom and views.
        case Action::none:
        // Each action is spelled out instead of using a default label, so a compiler that checks
        // enum switches can point out a newly added one.
        case Action::previousLane:
        case Action::nextLane:
        case Action::selectLaneByNumber:
        case Action::previousSpot:
        case Action::nextSpot:
        case Action::nudgeSpotValue:
        case Action::nudgeSpotLength:
        case Action::removeSpots:
        case Action::escape:
        case Action::toggleFollowPlayhead:
        case Action::zoomIn:
        case Action::zoomOut:
        case Action::hearOnlyFix:
        case Action::switchFix:
        case Action::nextKind:
        case Action::nextVoiceView:
        case Action::previousVoiceView:
        case Action::zoomToFit:
        case Action::selectAllSpots:
        case Action::leaveSpotUntouched:
        case Action::useSuggestedValue:
            break;
    }
    return false;
}

//==============================================================================
void AudioProcessorEditor::paint (juce::Graphics& g)
{
    bq2::theme::paintEditorBackground (g, *this);
}

// The badge is painted on top instead of being a child component, so it cannot take mouse clicks
// from the controls beneath it.
void AudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    if (! betaBadgeVisible)
        return;
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.setFont (bq2::theme::font (160.0f, 400));
    g.drawText ("BETA", getLocalBounds(), juce::Justification::centred, false);
}

void AudioProcessorEditor::resized()
{
    // The editor takes the keys, but never from a field that is being typed into.
    if (isShowing() && ! hasKeyboardFocus (true))
        grabKeyboardFocus();
    if (getLocalBounds().isEmpty() || workspace == nullptr)
        return;
    workspace->setBounds (getLocalBounds());
    // Stores the size only after the opening size has been set, and only when it differs, so
    // layout passes at an unchanged size do not write settings.
    if (sized && (getWidth() != viewSettings.windowWidth || getHeight() != viewSettings.windowHeight))
    {
        viewSettings.windowWidth = getWidth();
        viewSettings.windowHeight = getHeight();
        storeViewSettings();
    }
}

void AudioProcessorEditor::parentHierarchyChanged()
{
    // The rendering engine belongs to the native window, not to this component, so it has to be
    // chosen again whenever the editor lands in a new one. Before there is a window, the peer is
    // null.
    if (auto* peer = getPeer())
        peer->setCurrentRenderingEngine (peer->getAvailableRenderingEngines().indexOf ("Software Renderer"));
}

std::unique_ptr<juce::AccessibilityHandler> AudioProcessorEditor::createAccessibilityHandler()
{
    // The group role presents the editor to screen readers as a container for the controls inside
    // it.
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}
