#pragma once

#include "AnalysisBox.h"
#include "EditorDialogs.h"
#include "HoverTooltips.h"
#include "LoopSync.h"
#include "Shell.h"

#include <Brisquel/processor/PluginModelObject.h>
#include <Brisquel/ui/editor/workspace/Workspace.h>
#include <Brisquel/ui/editor/hold/InteractionHold.h>
#include <Brisquel/ui/editor/view/ViewSettings.h>
#include <Brisquel/ui/editor/view/ViewState.h>
#include <Brisquel/ui/theme/LookAndFeel.h>
#include <Brisquel/ui/widgets/base/PointerActivity.h>
#include <Brisquel/ui/widgets/shortcuts/Shortcuts.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

class Analysable;
class AnalysisManager;
class ApplicationSettings;
class ExportSampleRatePopup;
class InstanceController;
class StandaloneFileImporter;

namespace bq_ui::inspector
{
class InspectorPanel;
class ModelIntents;
} // namespace bq_ui::inspector

namespace bq2::top_bar
{
class TopBarBinding;
}

namespace bq2::editor
{
class TopBarFill;
class KeyFocusKeeper;
class ModelSpotIntents;
class ModelCurveIntents;
class TimelineFeed;
class ModeFeed;
} // namespace bq2::editor

/** The product's plug-in editor, shown by the standalone window and by every host. Its
    whole area is the workspace; the editor owns what binds the workspace to the model: the
    inspector's and the timeline's edit intents, the timeline and mode feeds and the top bar's
    binding, all nodes below this one. It pulls the model into the view on a 30 Hz timer,
    routes the keyboard, keeps the user's view settings and reports the opening and closing
    of the user interface. [message thread] */
class AudioProcessorEditor : public juce::AudioProcessorEditorARAExtension,
                             public juce::AudioProcessorEditor,
                             public PluginModelObject,
                             public bq_ui::InteractionHoldTarget,
                             public bq_ui::EditorKeyTarget,
                             private juce::Timer
{
public:
    /** Called after every step of a batch run, once the batch dialog shows it. */
    std::function<void()> onBatchProgress;

    explicit AudioProcessorEditor (std::shared_ptr<InstanceController> instance);
    ~AudioProcessorEditor() override;

    void showSettings();
    void showBatchDialog (const juce::StringArray& files);
    void setBetaBadgeVisible (bool visible);
    /** Takes every view setting but the window size (the settings dialog's Help page),
        shows it and stores it. */
    void setViewSettings (const bq_ui::ViewSettings& changed);

    bool handleKey (const bq2::shortcuts::Key& key);
    bq2::shortcuts::KeyContext makeKeyContext();

    /** Shows the export sample-rate popup over the editor; `chosen` runs only when the user
        presses its Export button. A request while the popup is open is dropped. */
    void askExportSampleRate (double currentRate, std::function<void (double chosenRate)> chosen);
    ExportSampleRatePopup* getExportRatePopup() noexcept { return exportRatePopup.get(); }

    /** A dialog of the editor's, or any popup that stays on top of it, is showing. */
    bool isDialogShowing();
    bool isCommandAvailable (int command) override { return command != 0; }
    bool escape() override;
    bool performCommand (const bq2::shortcuts::Command& command) override;

    void interactionHoldChanged (bool held) override;
    /** Every play request of the editor's parts comes through here on its way to the
        transport; in the standalone program without an audio output it is refused, with a
        word to the user. */
    bool togglePlayback() override;

    /** The JUCE scale of this editor alone; other instances in the host keep theirs. */
    void setScaleFactor (float newScale) override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void parentHierarchyChanged() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // The parts, for the standalone window, the dialogs and tests.
    bq2::editor::Workspace& getWorkspace() noexcept { return *workspace; }
    bq2::editor::Shell& getShell() noexcept { return workspace->getShell(); }
    bq2::editor::TopBarFill& getTopBarFill() noexcept { return workspace->getTopBarFill(); }
    bq2::top_bar::TopBarBinding* getTopBarBinding() noexcept { return topBarBinding.get(); }
    bq_ui::inspector::InspectorPanel& getInspectorPanel() noexcept { return workspace->getInspector(); }
    bq_ui::ViewState& getViewState() noexcept { return *viewState; }
    const bq_ui::ViewSettings& getViewSettings() const noexcept { return viewSettings; }
    const bq2::editor::LoopState& getShownLoop() const noexcept { return shownLoop; }
    bq2::editor::EditorDialogs* getDialogs() noexcept { return dialogs.get(); }
    /** The tooltip window while the pointer is over the editor, else null. */
    juce::TooltipWindow* getTooltipWindow() noexcept { return tooltips != nullptr ? tooltips->getWindow() : nullptr; }

    /** One refresh as the timer runs it. */
    void timerCallback() override;

    // Every change the tree announces may give the refresh something to show: it runs again.
    void modelObjectAdded (PluginModelObject* added) override;
    void chunkAudioContentChanged (std::shared_ptr<AnalysableChunk> chunk) override;
    void chunkGuiContentChanged (std::shared_ptr<AnalysableChunk> chunk) override;
    void sectionRegionsChanged (Analysable* analysable, juce::Range<double> timeRange) override;
    void parameterChanged (std::shared_ptr<Analysable> analysable, const AnalysableParameter& parameter,
                           const juce::var& newValue, ParameterChangeSource source) override;
    void analysablePlaybackRegionChanged() override;
    void analysisManagerStateChanged (AnalysisManager* manager, bool newResultsStored) override;
    void sampleRateChanged (double newSampleRate) override;
    void formatChanged (std::shared_ptr<Analysable> analysable) override;
    void loopChanged() override;
    void playbackStateChanged() override;
    void transferStateChanged() override;
    void toggleLoop();
    void requestLoopRange (juce::Range<double> range);
    /** Hands the workspace a new timeline model when the feed has one, and the mode. */
    void updateWorkspaceModel();

private:
    struct PlayheadState
    {
        double time = 0.0;
        bool playing = false;
    };

    /** Restarts the refresh after a rest. */
    void wake();
    /** Nothing that only the refresh would notice can change: the standalone program (whose
        transport and loop announce their changes; a host's are only polled), stopped, no
        hold, no loop change waiting, no dialog, no analysis running, the feeds up to date. */
    bool hasNothingToWatch();

    void initWorkspace();
    bq2::editor::Workspace::Hooks makeWorkspaceHooks();
    void connectFileDrop();
    void connectPlayAround();
    void applyWindowConstraints();
    void applyInitialSize();
    void updateModeModel();
    void updateAnalysisStatus();
    std::shared_ptr<Analysable> findAnalysable (const juce::String& clipId);
    void syncLoopState();
    bq2::editor::TransportLoop readTransportLoop();
    std::optional<bq2::editor::Tempo> tempo();
    PlayheadState playheadState();
    void seekTo (double seconds);
    void storeViewSettings();
    void takeShellSettings (const bq_ui::ViewSettings& changed);

    bool betaBadgeVisible = false;
    bq2::theme::LookAndFeel lookAndFeel;
    bq_ui::ViewSettings viewSettings;
    bool sized = false;
    std::shared_ptr<InstanceController> instance;
    std::shared_ptr<ApplicationSettings> settings;
    std::shared_ptr<bq_ui::ViewState> viewState;
    std::unique_ptr<bq_ui::inspector::ModelIntents> inspectorIntents;
    std::unique_ptr<bq2::editor::Workspace> workspace;
    std::unique_ptr<bq2::editor::ModelSpotIntents> spotIntents;
    std::unique_ptr<bq2::editor::ModelCurveIntents> curveIntents;
    std::unique_ptr<bq2::editor::TimelineFeed> timelineFeed;
    std::unique_ptr<bq2::editor::ModeFeed> modeFeed;
    std::unique_ptr<StandaloneFileImporter> fileImporter;
    juce::String dropHint;
    bool hasClips = false;
    std::unique_ptr<bq2::top_bar::TopBarBinding> topBarBinding;
    std::unique_ptr<bq2::editor::EditorDialogs> dialogs;
    std::unique_ptr<ExportSampleRatePopup> exportRatePopup;
    std::unique_ptr<bq2::editor::KeyFocusKeeper> keyFocusKeeper;
    // A child of the editor, so that it floats inside a host's window too; the look-and-feel
    // draws and places it.
    std::unique_ptr<bq2::editor::HoverTooltips> tooltips;
    std::optional<bq2::editor::LoopRequest> pendingLoop;
    bq2::editor::LoopState shownLoop;
    bq2::editor::AnalysisStatusTracker analysisBox;
    int tickCount = 0;
    int quietTicks = 0; // refreshes in a row that had nothing to watch
    bool analysisSettled = false; // the last analysis status was neither running nor waiting
    bq2::widgets::PointerActivity pointerWake { [this] { wake(); } }; // the user's pointer anywhere over the editor
    bool noOutputNoticeShowing = false;
    juce::WeakReference<AnalysisManager> heldAnalysisManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorEditor)
};
