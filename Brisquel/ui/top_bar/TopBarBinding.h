#pragma once

#include "ControlRow.h"
#include "TopBarState.h"

#include <Brisquel/files/export/FileExporter.h>
#include <Brisquel/processor/PluginModelObject.h>

#include <juce_events/juce_events.h>

#include <optional>

class StandaloneController;

namespace bq2::top_bar
{
/** Ties the top-bar control row to the model: a node of the model tree under the editor's
    node that fills the controls' callbacks with operations on the controllers, the analyses'
    parameters and preset managers, and a file exporter of its own, and pushes the TopBarState
    it gathers back to the row. [message thread] */
class TopBarBinding : public PluginModelObject, private juce::ChangeListener, private juce::Timer
{
public:
    /** What the editor supplies; each may be empty. */
    struct Hooks
    {
        std::function<void()> openSettings;
        std::function<bool()> isHostTransportAvailable;
        std::function<double()> playheadSeconds;
        std::function<bool()> isLooping;
        /** When set, replaces the propagation of a chosen editing mode through the tree. */
        std::function<void (EditingMode)> applyEditingMode;
        /** Tells the user about a failure ("Error: ..."); the binding logs it in any case. */
        std::function<void (const juce::String& message)> showError;
        /** Asks for the sample rate of an export; without it the exporter decides alone. */
        FileExporter::SampleRateAsker askExportSampleRate;
    };

    /** A held step key loads a preset per repeat; the analysis is queued again once the
        steps have paused for this long. */
    static constexpr int reanalysisDelayMs = 400;

    TopBarBinding (PluginModelObject* parent, ControlRow& row, Hooks hooks);
    ~TopBarBinding() override;

    void refresh();
    /** Rebuilds only the transport part; the editor calls it 30 times a second. */
    void refreshTransport();
    void setSettingsOpen (bool open);

    const TopBarState& getState() const noexcept { return state; }
    FileExporter& getExporter() noexcept { return *exporter; }

    // Preset operations behind the preset control.
    void loadPreset (const juce::File& file);
    void savePreset (const juce::String& name, const juce::String& path);
    void restoreDefaultPreset();
    void saveAsDefaultPreset();
    PresetMenuState buildPresetMenuState();

    /** Queues the analyses that preset loads changed, now instead of after the pause. */
    void flushPendingReanalysis();
    bool hasPendingReanalysis() const noexcept { return ! pendingReanalysis.empty(); }

    // Model-tree notifications.
    void parameterChanged (std::shared_ptr<Analysable> analysable, const AnalysableParameter& parameter,
                           const juce::var& newValue, ParameterChangeSource source) override;
    void analysablePlaybackRegionChanged() override;
    /** A finished chunk may bring the first cleaned voice: the isolated-noise entry follows. */
    void chunkAudioContentChanged (std::shared_ptr<AnalysableChunk> chunk) override;
    void loopChanged() override;
    void playbackStateChanged() override;
    void transferStateChanged() override;

protected:
    /** The nearest ancestor that is the ARA editor view, or null outside ARA. */
    virtual PluginModelObject* findEditorView();
    /** The standalone program's controller above this node, or null in a host. */
    virtual StandaloneController* findStandaloneController();

private:
    void connect();
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

    void setBypass (bool on);
    void openManual();
    /** Named apart from the tree's setEditingMode, which this node receives too as a
        descendant of the editor view. */
    void applyEditingMode (EditingMode mode);
    EditingMode editingModeFor (const std::shared_ptr<Analysable>& analysable) const;
    TransportState readTransportState();
    void readPresetSelection (PresetMenuState& presets, const std::shared_ptr<Analysable>& analysable);
    void transferAction (bq_ui::TransferAction action);
    void exportFile (bq_ui::ExportAction action);
    void loadPresetInto (const juce::File& file, const juce::Array<std::shared_ptr<Analysable>>& analysables);
    void reportError (const char* method, const juce::String& message);
    std::shared_ptr<Analysable> firstAnalysable();
    bool canExportIsolatedNoise();

    ControlRow& row;
    Hooks hooks;
    TopBarState state;
    std::unique_ptr<FileExporter> exporter;
    std::shared_ptr<juce::UndoManager> undoManager;
    std::optional<EditingMode> lastAppliedEditingMode;
    bool insideSetEditingMode = false;
    std::vector<std::weak_ptr<Analysable>> pendingReanalysis;

    JUCE_DECLARE_NON_COPYABLE (TopBarBinding)
};

/** Whether saving a preset to the file stays inside the presets folder: the file, with "."
    and ".." resolved and links followed, lies below the folder and has the preset extension. */
bool isPresetFileInside (const juce::File& file, const juce::File& presetsFolder, const juce::String& extension);
} // namespace bq2::top_bar
