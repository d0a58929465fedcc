/*
 * Wires the control row to the plugin model in both directions. User actions arrive through
 * callbacks that connect() installs and become calls on parameters, preset managers, the undo
 * manager, the exporter or the playback and transfer controllers. Model notifications come back
 * through overrides that update one part of the shared state and push it to the matching control,
 * or go through refresh(), which rebuilds nearly the whole state. Where one value stands for
 * several analyses, the first active one supplies it. Preset loads only note which analyses
 * changed; a timer, or the destructor, queues their re-analysis later.
 */
#include "TopBarBinding.h"

#include "ExternalLinks.h"
#include "PresetList.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/ara/LyrRenderers.h>
#include <Brisquel/parameters/AnalysableParameter.h>
#include <Brisquel/parameters/AnalysablePresetFileManager.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processor/transfer/TransferController.h>
#include <Brisquel/standalone/controller/StandaloneController.h>
#include <qv_dsp/playback/PlayHeadState.h>
#include <qv_instrumentation/qv_instrumentation.h>
#include <qv_util/files/BackgroundFileWrite.h>
#include <qv_util/qv_util.h>

#include <filesystem>

namespace bq2::top_bar
{
namespace
{
const juce::String presetLoadTransaction ("Preset load: ");

/** The parameter values a preset load may change, without the preset bookkeeping that every
    load rewrites. */
juce::ValueTree settingsWithoutBookkeeping (const Analysable& analysable)
{
    // Works on a copy, so stripping the two properties leaves the live parameters alone. Without
    // the stripping, a load that changed no setting could still look like a change to
    // loadPresetInto and cost a re-analysis.
    auto tree = Analysable::copyParameterState (analysable.getParameterState());
    tree.removeProperty (bq_params::lastLoadedPresetName.getId(), nullptr);
    tree.removeProperty (bq_params::presetWasEdited.getId(), nullptr);
    return tree;
}

bool isReadablePresetFile (const juce::File& file)
{
    // Saved in the background and not on the disk yet: the preset manager reads its bytes.
    if (qv_util::getPendingFileWrite (file).has_value())
        return true;
    if (! file.existsAsFile())
        return false;
    // Existing is not enough: a file without read permission passes the check above, and only
    // opening it shows that.
    juce::FileInputStream stream (file);
    return stream.openedOk();
}

// Gives an empty path when resolving fails, which isPresetFileInside treats as a refusal. The
// weakly canonical form is needed because a preset being saved for the first time does not exist
// yet; the existing part of its path still gets its links resolved.
std::filesystem::path resolvedPath (const juce::File& file)
{
    std::error_code error;
    auto path = std::filesystem::weakly_canonical (std::filesystem::path (file.getFullPathName().toStdString()), error);
    return error ? std::filesystem::path() : path;
}
} // namespace

bool isPresetFileInside (const juce::File& file, const juce::File& presetsFolder, const juce::String& extension)
{
    // The length check refuses a file whose whole name is the extension, as an empty preset name
    // would give: for ".abc" both lengths are 4.
    if (file == juce::File() || presetsFolder == juce::File() || ! file.getFileName().endsWithIgnoreCase (extension)
        || file.getFileName().length() <= extension.length())
        return false;

    const auto target = resolvedPath (file);
    const auto folder = resolvedPath (presetsFolder);
    if (target.empty() || folder.empty())
        return false;

    // With the folder /p/Presets, the target /p/Presets/Sub/a.x gives "Sub/a.x" and passes, while
    // /p/Other/a.x gives "../Other/a.x" and is refused for its first element. The result is empty
    // when no relative path exists, for instance between two drives, and "." when the target is
    // the folder itself.
    const auto relative = target.lexically_relative (folder);
    return ! relative.empty() && *relative.begin() != ".." && relative.is_relative() && relative != ".";
}

//==============================================================================
TopBarBinding::TopBarBinding (PluginModelObject* parentNode, ControlRow& controlRow, Hooks editorHooks)
    : PluginModelObject (parentNode), row (controlRow), hooks (std::move (editorHooks))
{
    // Comes before refresh(), which asks the exporter whether isolated noise can be exported as
    // soon as an analysis is active.
    exporter = std::make_unique<FileExporter> (this);
    if (hooks.askExportSampleRate != nullptr)
        exporter->setSampleRateAsker (hooks.askExportSampleRate);
    // Held as a shared pointer, so the manager outlives the listener registration that the
    // destructor takes back. Its change messages reach changeListenerCallback, which updates the
    // undo and redo buttons.
    undoManager = getUndoManager();
    if (undoManager != nullptr)
        undoManager->addChangeListener (this);
    connect();
    refresh();
}

// The order matters: pending work is queued and the listener removed while the members are still
// intact, and the node leaves the tree last, after its exporter is gone.
TopBarBinding::~TopBarBinding()
{
    // Loads still waiting for their re-analysis are not lost with the editor.
    flushPendingReanalysis();
    if (undoManager != nullptr)
        undoManager->removeChangeListener (this);
    undoManager.reset();
    exporter.reset();
    setParent (nullptr);
}

// The callbacks capture this and look up controllers, analyses and the undo manager at the time of
// the click, so a control used while its target is absent does nothing instead of reaching a stale
// object.
void TopBarBinding::connect()
{
    row.transport.onPlay = [this] { togglePlayback(); };
    row.transport.onBackToStart = [this] {
        if (auto* controller = findStandaloneController())
            controller->returnToLoopStart();
    };
    row.transport.onLoop = [this] {
        if (auto* controller = findStandaloneController())
            controller->toggleLoop();
    };
    row.bypass.onBypassChanged = [this] (bool on) { setBypass (on); };
    row.utilityButtons.onHelp = [this] { openManual(); };
    row.utilityButtons.onSettings = [this] {
        if (hooks.openSettings != nullptr)
            hooks.openSettings();
    };
    row.utilityButtons.onUndo = [this] {
        if (undoManager != nullptr)
            undoManager->undo();
    };
    row.utilityButtons.onRedo = [this] {
        if (undoManager != nullptr)
            undoManager->redo();
    };
    row.editingSelect.onEditingModeChosen = [this] (EditingMode mode) { applyEditingMode (mode); };
    row.transferSelect.onTransferAction = [this] (bq_ui::TransferAction action) { transferAction (action); };
    row.exportControl.onExport = [this] (bq_ui::ExportAction action) { exportFile (action); };
    row.exportControl.getDragFile = [this] { return exporter->getLastExportedFile(); };
    // The preset list is read again at each opening of the menu, so files added or removed since
    // the last refresh show up without the folder being watched.
    row.presetControl.onMenuOpening = [this] {
        state.presets = buildPresetMenuState();
        row.presetControl.setPresets (state.presets);
    };
    row.presetControl.onPresetChosen = [this] (const juce::String& path) { loadPreset (juce::File (path)); };
    row.presetControl.onSavePreset = [this] (const juce::String& name, const juce::String& path) { savePreset (name, path); };
    row.presetControl.onRestoreDefault = [this] { restoreDefaultPreset(); };
    row.presetControl.onSaveAsDefault = [this] { saveAsDefaultPreset(); };
}

std::shared_ptr<Analysable> TopBarBinding::firstAnalysable()
{
    const auto analysables = getActiveAnalysables();
    return analysables.isEmpty() ? nullptr : analysables.getFirst();
}

PluginModelObject* TopBarBinding::findEditorView()
{
    // The cast only tests the type. The node itself is returned, which is enough for
    // applyEditingMode to set the mode and visit the descendants.
    for (auto* node = getParent(); node != nullptr; node = node->getParent())
        if (dynamic_cast<EditorView*> (node) != nullptr)
            return node;
    return nullptr;
}

StandaloneController* TopBarBinding::findStandaloneController()
{
    for (auto* node = getParent(); node != nullptr; node = node->getParent())
        if (auto* controller = dynamic_cast<StandaloneController*> (node))
            return controller;
    return nullptr;
}

//==============================================================================
void TopBarBinding::refresh()
{
    // The order of the steps counts: the host mode and transport availability are written first
    // because readTransportState() and editingModeFor() read them from the state.
    const auto first = firstAnalysable();
    state.hostMode = bq_ui::hostModeFor (getPluginMode());
    if (state.hostMode == bq_ui::HostMode::standalone)
        state.hostTransportAvailable = true;
    else if (state.hostMode == bq_ui::HostMode::ara)
        state.hostTransportAvailable = hooks.isHostTransportAvailable == nullptr || hooks.isHostTransportAvailable();
    else
        state.hostTransportAvailable = false;

    state.hasAnalysable = first != nullptr;
    state.versionText = productVersion();
    state.transport = readTransportState();
    state.bypass = first != nullptr && (bool) first->getParameterValue (bq_params::bypass);
    state.undoButtons = makeUndoButtonsState (undoManager != nullptr ? readUndoInfo (*undoManager) : UndoInfo());
    state.presets = buildPresetMenuState();
    state.editingMode = editingModeFor (first);
    if (auto transfer = getTransferController())
        state.recording = transfer->isRecording();
    state.canExportIsolatedNoise = canExportIsolatedNoise();

    row.setState (state);

    // Carries a mode read from the parameters out to the views, but only when it differs from the
    // last one applied, so repeated refreshes do not walk the tree again. The flag stops a refresh
    // that the propagation itself sets off from starting a second one.
    if (first != nullptr && ! insideSetEditingMode
        && (! lastAppliedEditingMode.has_value() || *lastAppliedEditingMode != state.editingMode))
        applyEditingMode (state.editingMode);
}

TransportState TopBarBinding::readTransportState()
{
    // Gathers the inputs from whichever source exists: the standalone controller first, otherwise
    // the host's play head. With neither, playing and looping keep the defaults of
    // TransportInputs.
    TransportInputs in;
    in.hostMode = state.hostMode;
    in.hostTransportAvailable = state.hostTransportAvailable;
    in.hasAnalysable = ! getActiveAnalysables().isEmpty();
    in.seconds = hooks.playheadSeconds != nullptr ? hooks.playheadSeconds() : 0.0;

    if (auto* controller = findStandaloneController())
    {
        in.playing = controller->isPlaying();
        in.looping = controller->isLoopEnabled();
    }
    else if (auto* playHead = getPlayHeadState())
    {
        in.playing = playHead->isPlaying.load();
        in.looping = playHead->isLooping.load();
    }
    // Comes last on purpose: when the editor supplies a loop state, it overrides the one read from
    // the controller or the play head.
    if (hooks.isLooping != nullptr)
        in.looping = hooks.isLooping();

    return makeTransportState (in);
}

void TopBarBinding::refreshTransport()
{
    // Called many times a second, so it pushes to the controls only when something in the
    // transport state differs from what was last shown.
    const auto t = readTransportState();
    if (t == state.transport)
        return;
    state.transport = t;
    row.transport.setState (t);
    row.timecode.setText (t.timecode);
}

void TopBarBinding::setSettingsOpen (bool open)
{
    state.settingsOpen = open;
    row.utilityButtons.setSettingsOpen (open);
}

//==============================================================================
void TopBarBinding::setBypass (bool on)
{
    // One click is one undo step: analyses that share an undo manager share its transaction,
    // so that a single undo brings every one of them back.
    std::vector<juce::UndoManager*> begun;
    for (auto& analysable : getActiveAnalysables())
    {
        // Managers are compared by address and each begins one transaction at most. With three
        // analyses, two sharing manager A and one using B, A begins once and B once; a second
        // begin on A would split the click into two undo steps.
        if (auto manager = analysable->getUndoManager();
            manager != nullptr && std::find (begun.begin(), begun.end(), manager.get()) == begun.end())
        {
            manager->beginNewTransaction ("User Set AnalysableParameter: " + bq_params::bypass.getId().toString());
            begun.push_back (manager.get());
        }
        analysable->setParameterValue (bq_params::bypass, on, ParameterChangeSource::user);
    }
}

void TopBarBinding::openManual()
{
    openInBrowser (manualAddressFor (productVersion()));
    qv_instrumentation::trackEvent ("help_clicked", {});
}

void TopBarBinding::applyEditingMode (EditingMode mode)
{
    // Recorded before the propagation, so that a refresh() arriving meanwhile or afterwards finds
    // this mode already applied.
    lastAppliedEditingMode = mode;
    state.editingMode = mode;
    // Resets the flag on each way out, including the early returns below.
    const juce::ScopedValueSetter<bool> inside (insideSetEditingMode, true);

    if (hooks.applyEditingMode != nullptr)
    {
        hooks.applyEditingMode (mode);
        return;
    }
    auto* editorView = findEditorView();
    if (editorView == nullptr)
        return;
    // The view takes the mode first, then the nodes below it. This node can be among them, which
    // is why the method must not share the name setEditingMode.
    editorView->setEditingMode (mode);
    editorView->visitDescendants ([mode] (PluginModelObject* node) { node->setEditingMode (mode); });
}

EditingMode TopBarBinding::editingModeFor (const std::shared_ptr<Analysable>& analysable) const
{
    // Standalone has a fixed mode, whatever the parameter holds. Elsewhere the parameter stores
    // the mode's name as text, which is matched against the known names; an unknown name falls
    // back to ClipBased. Without an analysis the last applied mode stays, so the selector does not
    // jump when the selection empties.
    if (state.hostMode == bq_ui::HostMode::standalone)
        return ClipBased;
    if (analysable != nullptr)
    {
        const auto text = analysable->getParameterValue (bq_params::editingMode).toString();
        for (const auto& [value, name] : getEditingModeNames())
            if (name == text)
                return (EditingMode) value;
        return ClipBased;
    }
    return lastAppliedEditingMode.value_or (ClipBased);
}

void TopBarBinding::transferAction (bq_ui::TransferAction action)
{
    auto transfer = getTransferController();
    if (transfer == nullptr)
        return;
    switch (action)
    {
        case bq_ui::TransferAction::record: transfer->startRecording(); break;
        case bq_ui::TransferAction::stopRecording: transfer->stopRecording(); break;
        case bq_ui::TransferAction::copyToFolder: transfer->browseCacheCopy(); break;
    }
    // Read back from the controller instead of derived from the action, so a recording that did
    // not start is not shown as running.
    state.recording = transfer->isRecording();
    row.transferSelect.setRecording (state.recording);
}

void TopBarBinding::exportFile (bq_ui::ExportAction action)
{
    switch (action)
    {
        case bq_ui::ExportAction::processedVoice: exporter->exportProcessedAudioFile(); break;
        case bq_ui::ExportAction::automationMidi: exporter->exportAutomationAsMidiFile(); break;
        case bq_ui::ExportAction::isolatedNoise: exporter->exportIsolatedNoiseFile(); break;
    }
}

//==============================================================================
void TopBarBinding::parameterChanged (std::shared_ptr<Analysable> analysable, const AnalysableParameter& parameter,
                                      const juce::var&, ParameterChangeSource)
{
    // Only four parameters appear in the row, so the others leave at once, as do changes to
    // analyses other than the first. Values are read back from the analysis, not taken from the
    // arguments.
    const auto& id = parameter.getId();
    const bool presetParameter = id == bq_params::presetWasEdited.getId() || id == bq_params::lastLoadedPresetName.getId();
    if (! presetParameter && id != bq_params::editingMode.getId() && id != bq_params::bypass.getId())
        return;
    if (analysable == nullptr || analysable != firstAnalysable())
        return;

    if (presetParameter)
    {
        // Updates the name, the edited mark and the current entry against the list already held;
        // the preset folder is not read again for a parameter change.
        readPresetSelection (state.presets, analysable);
        row.presetControl.setPresets (state.presets);
    }
    else if (id == bq_params::bypass.getId())
    {
        state.bypass = (bool) analysable->getParameterValue (bq_params::bypass);
        row.bypass.setBypassed (state.bypass);
    }
    else
    {
        state.editingMode = editingModeFor (analysable);
        row.editingSelect.setEditingMode (state.editingMode);
    }
}

void TopBarBinding::analysablePlaybackRegionChanged() { refresh(); }
void TopBarBinding::transferStateChanged() { refresh(); }
void TopBarBinding::loopChanged() { refreshTransport(); }
void TopBarBinding::playbackStateChanged() { refreshTransport(); }

bool TopBarBinding::canExportIsolatedNoise()
{
    return firstAnalysable() != nullptr && exporter->canExportIsolatedNoise();
}

void TopBarBinding::chunkAudioContentChanged (std::shared_ptr<AnalysableChunk>)
{
    // The control is touched only when the answer flips, since many chunks may finish while it
    // stays the same.
    const bool exportable = canExportIsolatedNoise();
    if (exportable == state.canExportIsolatedNoise)
        return;
    state.canExportIsolatedNoise = exportable;
    row.exportControl.setNoiseExportAvailable (exportable);
}

void TopBarBinding::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Change messages carry only their sender, so the undo state is read afresh from the manager.
    if (undoManager == nullptr || source != undoManager.get())
        return;
    state.undoButtons = makeUndoButtonsState (readUndoInfo (*undoManager));
    row.utilityButtons.setUndoRedo (state.undoButtons);
}

//==============================================================================
PresetMenuState TopBarBinding::buildPresetMenuState()
{
    PresetMenuState presets;
    const auto first = firstAnalysable();
    // Without an analysis there is no preset manager to ask: the menu shows the parameter's
    // default name and its item list stays as first built.
    if (first == nullptr)
    {
        presets.currentName = bq_params::lastLoadedPresetName.getDefaultValue().toString();
        return presets;
    }
    if (auto manager = first->getPresetFileManager())
    {
        const auto defaultFile = manager->getDefaultPresetFile();
        presets.defaultName = defaultFile.getFileNameWithoutExtension();
        // The default preset is taken out of the list because it is passed on separately by name.
        // The selection must be read after this step, as the current key is searched among the
        // items.
        presets.items = makePresetItems (removeFile (manager->getPresetFiles(), defaultFile), defaultFile.getParentDirectory());
    }
    readPresetSelection (presets, first);
    return presets;
}

void TopBarBinding::readPresetSelection (PresetMenuState& presets, const std::shared_ptr<Analysable>& analysable)
{
    presets.currentName = analysable->getParameterValue (bq_params::lastLoadedPresetName).toString();
    presets.edited = (bool) analysable->getParameterValue (bq_params::presetWasEdited);
    juce::String hint;
    if (auto manager = analysable->getPresetFileManager())
        if (const auto current = manager->getCurrentPresetFile(); current != juce::File())
            hint = current.getFullPathName();
    // The file path serves as a hint beside the name and stays empty when the manager has no
    // current file, leaving the name to go by.
    presets.currentKey = findCurrentPresetKey (presets.items, hint, presets.currentName);
}

void TopBarBinding::loadPreset (const juce::File& file)
{
    loadPresetInto (file, getActiveAnalysables());
}

void TopBarBinding::restoreDefaultPreset()
{
    const auto first = firstAnalysable();
    if (first == nullptr || first->getPresetFileManager() == nullptr)
        return;
    // Restores only the first analysis, unlike loadPreset, which reaches each active one.
    loadPresetInto (first->getPresetFileManager()->getDefaultPresetFile(), { first });
}

void TopBarBinding::loadPresetInto (const juce::File& file, const juce::Array<std::shared_ptr<Analysable>>& analysables)
{
    // Analyses without a preset manager are dropped first, so the loop below can use the manager
    // without a check, and a load with no target ends before an undo step begins.
    juce::Array<std::shared_ptr<Analysable>> targets;
    for (const auto& analysable : analysables)
        if (analysable->getPresetFileManager() != nullptr)
            targets.add (analysable);
    if (targets.isEmpty())
        return;

    // Checked before anything is touched: a failed load leaves no undo step and no re-analysis.
    if (! isReadablePresetFile (file))
    {
        reportError ("loadPresetInto", "Error: The preset \"" + file.getFileNameWithoutExtension()
                     + "\" could not be loaded: the file is missing or cannot be read.");
        return;
    }

    // One transaction opens before the loop, not inside it, so the loads into several analyses are
    // not split into steps here.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction (presetLoadTransaction + file.getFileName());

    for (const auto& analysable : targets)
    {
        // The settings are compared before and after, so loading a preset that changes nothing
        // queues no re-analysis. An analysis already waiting is not added twice.
        const auto before = settingsWithoutBookkeeping (*analysable);
        analysable->getPresetFileManager()->loadPreset (file);
        if (settingsWithoutBookkeeping (*analysable).isEquivalentTo (before))
            continue;
        const bool alreadyPending = std::any_of (pendingReanalysis.begin(), pendingReanalysis.end(),
                                                 [&] (const auto& weak) { return weak.lock() == analysable; });
        if (! alreadyPending)
            pendingReanalysis.push_back (analysable);
    }
    // Starting a running timer restarts its countdown. Loads at 0, 100 and 200 ms thus lead to one
    // re-analysis at about 600 ms, not three.
    if (! pendingReanalysis.empty())
        startTimer (reanalysisDelayMs);
}

void TopBarBinding::timerCallback()
{
    flushPendingReanalysis();
}

void TopBarBinding::flushPendingReanalysis()
{
    // Stopping the timer makes it fire once per pause. The list is emptied before the work starts,
    // so a load triggered by the queuing goes into a fresh list. Analyses deleted in the meantime
    // fail to lock and are skipped.
    stopTimer();
    const auto pending = std::exchange (pendingReanalysis, {});
    for (const auto& weak : pending)
        if (auto analysable = weak.lock())
            analysable->queueChunksInRange (std::nullopt);
}

void TopBarBinding::savePreset (const juce::String& name, const juce::String& path)
{
    const auto first = firstAnalysable();
    if (auto manager = first != nullptr ? first->getPresetFileManager() : nullptr)
    {
        const auto defaultFile = manager->getDefaultPresetFile();
        const auto folder = defaultFile.getParentDirectory();
        const auto extension = defaultFile.getFileExtension();
        const auto items = makePresetItems (removeFile (manager->getPresetFiles(), defaultFile), folder);
        // The name is checked even when a path is given. The path, if any, decides the target;
        // otherwise the checked name plus the default preset's extension does, inside the default
        // preset's folder.
        const auto check = checkPresetName (name, items, defaultFile.getFileNameWithoutExtension());
        const auto target = path.isNotEmpty() ? juce::File (path) : folder.getChildFile (check.name + extension);

        if (! check.allowsSave())
            reportError ("savePreset", "Error: The preset name \"" + name + "\" cannot be used."
                         + (check.message.isNotEmpty() ? " " + check.message : juce::String()));
        else if (! isPresetFileInside (target, folder, extension))
            reportError ("savePreset", "Error: Presets are saved only inside the presets folder " + folder.getFullPathName() + ".");
        else if (! manager->savePreset (target, true))
            reportError ("savePreset", "Error: The preset \"" + check.name + "\" could not be saved.");
    }
    // Runs after failures too, so the control again shows what the presets folder and the
    // parameters really hold.
    refresh();
}

void TopBarBinding::saveAsDefaultPreset()
{
    const auto first = firstAnalysable();
    if (auto manager = first != nullptr ? first->getPresetFileManager() : nullptr)
        if (! manager->savePreset (manager->getDefaultPresetFile(), true))
            reportError ("saveAsDefaultPreset", "Error: The default preset could not be saved.");
}

void TopBarBinding::reportError (const char* method, const juce::String& message)
{
    qv_util::logError ("TopBarBinding::" + juce::String (method) + " - " + message);
    if (hooks.showError != nullptr)
        hooks.showError (message);
}
} // namespace bq2::top_bar
