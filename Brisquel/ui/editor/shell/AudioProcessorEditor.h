#pragma once

#include "AnalysisBox.h"
#include "EditorDialogs.h"
#include "LoopSync.h"
#include "Shell.h"

#include <Brisquel/processor/PluginModelObject.h>
#include <Brisquel/ui/editor/hold/InteractionHold.h>
#include <Brisquel/ui/editor/view/ViewSettings.h>
#include <Brisquel/ui/editor/view/ViewState.h>
#include <Brisquel/ui/theme/LookAndFeel.h>
#include <Brisquel/ui/widgets/shortcuts/Shortcuts.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

class AnalysisManager;
class ApplicationSettings;
class InstanceController;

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
} // namespace bq2::editor

namespace bq_ui
{
/** What the editor's key dispatch calls back for the commands that need the editor. */
class EditorKeyTarget
{
public:
    virtual ~EditorKeyTarget() = default;
    virtual bool isCommandAvailable (int command) = 0;
    virtual bool escape() = 0;
    virtual bool performCommand (const bq2::shortcuts::Command& command) = 0;
};
} // namespace bq_ui

/** The product's plug-in editor, shown by the standalone window and by every host. It owns
    the frame (top bar, timeline and inspector panels, help bar, analysis box) and what binds
    it to the model: the inspector's intents and the top bar's binding, both nodes below this
    one. It pulls the model into the view on a 30 Hz timer, routes the keyboard, keeps the
    user's view settings and reports the opening and closing of the user interface.
    [message thread] */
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

    bool isCommandAvailable (int command) override { return command != 0; }
    bool escape() override;
    bool performCommand (const bq2::shortcuts::Command& command) override;

    void interactionHoldChanged (bool held) override;

    /** The JUCE scale of this editor alone; other instances in the host keep theirs. */
    void setScaleFactor (float newScale) override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void parentHierarchyChanged() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // The parts, for the standalone window, the dialogs and tests.
    bq2::editor::Shell& getShell() noexcept { return *shell; }
    bq2::editor::TopBarFill& getTopBarFill() noexcept { return *topBarFill; }
    bq2::top_bar::TopBarBinding* getTopBarBinding() noexcept { return topBarBinding.get(); }
    bq_ui::inspector::InspectorPanel& getInspectorPanel() noexcept { return *inspectorPanel; }
    bq_ui::ViewState& getViewState() noexcept { return *viewState; }
    const bq_ui::ViewSettings& getViewSettings() const noexcept { return viewSettings; }
    const bq2::editor::LoopState& getShownLoop() const noexcept { return shownLoop; }
    bq2::editor::EditorDialogs* getDialogs() noexcept { return dialogs.get(); }

    /** One refresh as the timer runs it. */
    void timerCallback() override;
    void toggleLoop();
    void requestLoopRange (juce::Range<double> range);

private:
    struct PlayheadState
    {
        double time = 0.0;
        bool playing = false;
    };

    void initWorkspace();
    void applyWindowConstraints();
    void applyInitialSize();
    void updateTimelineModel();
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
    std::unique_ptr<bq2::editor::Shell> shell;
    std::unique_ptr<bq_ui::inspector::InspectorPanel> inspectorPanel;
    std::unique_ptr<bq2::editor::TopBarFill> topBarFill;
    std::unique_ptr<bq2::top_bar::TopBarBinding> topBarBinding;
    std::unique_ptr<bq2::editor::EditorDialogs> dialogs;
    std::unique_ptr<bq2::editor::KeyFocusKeeper> keyFocusKeeper;
    std::optional<bq2::editor::LoopRequest> pendingLoop;
    bq2::editor::LoopState shownLoop;
    bq2::editor::AnalysisStatusTracker analysisBox;
    int tickCount = 0;
    bool hasClips = false;
    juce::WeakReference<AnalysisManager> heldAnalysisManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorEditor)
};
