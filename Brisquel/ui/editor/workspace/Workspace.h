#pragma once

#include "FileDropTarget.h"
#include "PlayAround.h"
#include "RecordingBanner.h"
#include "SelectionReveal.h"
#include "SpotIntentHandler.h"
#include "ViewGlide.h"
#include "VoiceMessage.h"

#include <Brisquel/ui/editor/feeds/ModeFeed.h>
#include <Brisquel/ui/editor/model/TimelineModel.h>
#include <Brisquel/ui/editor/shell/AnalysisBox.h>
#include <Brisquel/ui/editor/shell/LoopSync.h>
#include <Brisquel/ui/editor/view/ViewSettings.h>
#include <Brisquel/ui/inspector/panels/SpotsHearPanel.h>
#include <Brisquel/ui/inspector/panes/PaneModel.h>
#include <Brisquel/ui/inspector/panels/ViewSettingsPanel.h>
#include <Brisquel/ui/timeline/layers/TipCard.h>
#include <Brisquel/ui/timeline/view/TimelineIntents.h>
#include <Brisquel/ui/widgets/overlay/Overlay.h>
#include <Brisquel/ui/widgets/shortcuts/Shortcuts.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace bq_ui::inspector
{
class InspectorPanel;
class Intents;
} // namespace bq_ui::inspector

namespace bq_ui::timeline
{
class TimelineView;
}

namespace bq2::editor
{
class Shell;
class TopBarFill;
} // namespace bq2::editor

namespace bq_ui
{
class CurveIntents;

/** What the key path calls back for the commands that need the editor. */
class EditorKeyTarget
{
public:
    virtual ~EditorKeyTarget() = default;
    virtual bool isCommandAvailable (int command) = 0;
    virtual bool escape() = 0;
    virtual bool performCommand (const bq2::shortcuts::Command& command) = 0;
};
} // namespace bq_ui

namespace bq2::editor
{
/** The front-most visible always-on-top child of the component or of one of its parents (a
    dialog over the editor), leaving out the component itself, its parents, tooltips and
    resize handles; null when there is none. */
juce::Component* findOnTopChild (juce::Component& component);
inline bool hasOnTopChild (juce::Component& component)
{
    return findOnTopChild (component) != nullptr;
}

/** The editor's working area. It builds the frame, places the timeline and the inspector in
    it, shows the editor's model in both, and is where the timeline's requests, the view
    state and the editor's callbacks meet: selections, spot edits, hearing, seeking, loops,
    play-around and the keys. It reaches the editor only through its Hooks.
    [message thread] */
class Workspace : public juce::Component,
                  public juce::FileDragAndDropTarget,
                  public bq_ui::timeline::Intents,
                  public bq_ui::ViewState::Listener,
                  public juce::ComponentListener
{
public:
    struct Hooks
    {
        std::function<void (double seconds)> seek;
        std::function<void (const bq_ui::ViewSettings&)> saveViewSettings;
        std::function<void (bool)> saveFollowPlayhead;
        std::function<void()> refreshMode;
        std::function<bool()> isDialogShowing;
        std::function<void (juce::Range<double>)> setLoopRange;
        std::function<void()> refreshModel;
        std::function<RecordingProgress()> getRecordingProgress;
    };

    Workspace (bq_ui::ViewState& viewState, bq_ui::inspector::Intents& inspectorIntents, const bq_ui::ViewSettings& settings, Hooks hooks);
    ~Workspace() override;

    void setSpotIntents (bq_ui::SpotIntents* intents);
    bq_ui::CurveIntents* curveIntents = nullptr;
    void setBarsAvailable (bool available);
    void setPlayAroundAvailable (bool available);
    void setTimelineModel (bq_ui::TimelineModel model);
    void setProgressSpans (std::vector<bq_ui::ChunkProgress> spans);
    void setAnalysisState (const AnalysisBoxState& state);
    void setModeModel (const ModeModel& model);
    void setTempo (std::optional<Tempo> tempo);
    void applyViewSettings (const bq_ui::ViewSettings& newSettings);
    void updateInteractionState();

    /** The key path below a dialog: the inspector, the timeline, the view state, then the
        editor. A spot-editing key nobody takes while spots are selected is still taken. */
    bool handleKey (const bq2::shortcuts::Key& key, bq2::shortcuts::KeyContext context, bq_ui::EditorKeyTarget& target);
    void fillKeyContext (bq2::shortcuts::KeyContext& context) const;
    /** Whether the key is taken without any action: a spot-editing key while spots are
        selected and no text is being typed, so that it never reaches the host. */
    bool swallowsKey (const bq2::shortcuts::Key& key, const bq2::shortcuts::KeyContext& context) const;
    bool performSpotCommand (const bq2::shortcuts::Command& command);
    bool playAroundSelection();
    bool togglePlayback();
    bool toggleBypass();

    PlayAround playAround;
    FileDropTarget fileDropTarget;

    Shell& getShell() noexcept { return *shell; }
    bq_ui::timeline::TimelineView& getTimeline() noexcept { return *timeline; }
    bq_ui::inspector::InspectorPanel& getInspector() noexcept { return *inspector; }
    TopBarFill& getTopBarFill() noexcept { return *topBarFill; }
    VoiceMessage& getVoiceMessage() noexcept { return voiceMessage; }
    bq_ui::timeline::TipCard& getTipCard() noexcept { return tipCard; }
    RecordingBanner& getRecordingBanner() noexcept { return recordingBanner; }
    ViewGlide& getViewGlide() noexcept { return viewGlide; }
    widgets::Popover& getViewSettingsPopover() noexcept { return viewSettingsPopover; }
    bq_ui::timeline::ViewSettingsPanel& getViewSettingsPanel() noexcept { return viewSettingsPanel; }
    widgets::Popover& getSpotsHearPopover() noexcept { return spotsHearPopover; }
    const bq_ui::ViewSettings& getSettings() const noexcept { return settings; }
    const bq_ui::TimelineModel& getTimelineModel() const noexcept { return timelineModel; }
    const ModeModel& getModeModel() const noexcept { return modeModel; }
    const std::shared_ptr<const bq_ui::ViewModel>& getShownModel() const noexcept { return shownModel; }
    bool isInspectorWanted() const;
    /** How many times the views were rebuilt from a new model or mode. */
    int getRebuildCount() const noexcept { return rebuildCount; }
    /** How many times only the timeline's display settings were handed on. */
    int getDisplayUpdateCount() const noexcept { return displayUpdateCount; }

    // juce::Component
    void resized() override;

    // juce::FileDragAndDropTarget
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // bq_ui::timeline::Intents
    void selectLane (int laneId) override;
    void clearSelection() override;
    void selectSpot (int clipIndex, const bq_ui::SpotRef& spot, bool extend) override;
    void seek (double seconds) override;
    void toggleViewSettings (juce::Component& anchor) override;
    void applySpotIntents (const std::vector<bq_ui::timeline::LaneEdit>& edits) override;
    void refresh() override;
    void stopHearing() override;
    /** Shows as heard alone what the recording's listen parameter says, wherever it was set. */
    void followListenTarget();
    void toggleLaneSwitch (int laneId) override;
    void hearLane (int laneId) override;
    void setFollowPlayhead (bool follow) override;
    void drawCurveStroke (const bq_ui::timeline::BandStroke& stroke) override;
    bool isBusy() override;
    bool canEdit() override { return true; }
    void setLoopRange (juce::Range<double> range) override;
    bool toggleLooping() override;

    // bq_ui::ViewState::Listener
    void viewStateChanged (const bq_ui::ViewState& state) override;

    // juce::ComponentListener
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

private:
    class InspectorSpotEdits;
    /** Sets suppressReveal for its lifetime and restores the previous value. */
    struct ScopedSuppress
    {
        explicit ScopedSuppress (bool& f) : flag (f), previous (f) { flag = true; }
        ~ScopedSuppress() { flag = previous; }
        bool& flag;
        bool previous;
    };

    bool blocked() const noexcept { return modeModel.emptyLevel != 0; }
    bool overlayOrDialogShowing() const;
    const std::shared_ptr<const bq_ui::ViewModel>& placeholder();
    std::shared_ptr<const bq_ui::ViewModel> selectionViewModel() const;
    std::vector<bq_ui::SpotRef> openLaneRefs() const;
    double secondsPerPixel() const;
    void rebuildViews();
    bq_ui::TimelineModel withDisplayFields (bq_ui::TimelineModel model) const;
    void syncTimelineDisplay();
    void showInspectorModel();
    void updateHelpBar();
    void updateTipCard();
    void layoutRecordingBanner();
    void setHearKind (std::optional<bq_ui::FixKind> kind);
    void hearSpots();
    void listenTo (const juce::String& key);
    bool dispatchKeyAction (const bq2::shortcuts::Key& key, const bq2::shortcuts::KeyContext& context, bq_ui::EditorKeyTarget& target);

    bq_ui::ViewState& viewState;
    bq_ui::inspector::Intents& inspectorIntents;
    Hooks hooks;
    bq_ui::ViewSettings settings;
    std::shared_ptr<const bq_ui::ViewModel> clipModel;
    AnalysisBoxState analysisState;
    bool barsAvailable = true;
    std::optional<Tempo> tempo;
    bq_ui::TimelineModel timelineModel;
    ModeModel modeModel;
    std::shared_ptr<const bq_ui::ViewModel> shownModel;
    std::shared_ptr<const bq_ui::ViewModel> placeholderModel;
    VoiceMessage voiceMessage;
    bq_ui::timeline::TipCard tipCard;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<bq_ui::timeline::TimelineView> timeline;
    std::unique_ptr<bq_ui::inspector::InspectorPanel> inspector;
    std::unique_ptr<TopBarFill> topBarFill;
    RecordingBanner recordingBanner;
    bq_ui::timeline::ViewSettingsPanel viewSettingsPanel;
    widgets::Popover viewSettingsPopover;
    bq_ui::timeline::SpotsHearPanel spotsHearPanel;
    widgets::Popover spotsHearPopover;
    SpotIntentHandler intentHandler;
    std::unique_ptr<InspectorSpotEdits> inspectorSpotEdits;
    SelectionReveal selectionReveal;
    ViewGlide viewGlide;
    /** The inspector's copy of a view model, kept with the model it was made from. */
    std::pair<const bq_ui::ViewModel*, std::shared_ptr<const bq_ui::inspector::ClipView>> inspectorView;
    bool suppressReveal = false;
    /** Until the end of construction the inspector shows or hides without animation. */
    bool constructed = false;
    bool lastBusy = false;
    int lastHearFixes = 1;
    int rebuildCount = 0;
    int displayUpdateCount = 0;

    JUCE_DECLARE_NON_COPYABLE (Workspace)
};
} // namespace bq2::editor
