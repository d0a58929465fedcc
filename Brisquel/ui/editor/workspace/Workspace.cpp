/*
 * Joins the shell, timeline, inspector, top bar and popovers around one shared view state. Models
 * come in through setters; a rebuild derives from the timeline model and the mode what the views
 * show, while a lighter sync changes display fields alone. Timeline callbacks and keys become view
 * state changes, spot edits or hook calls. The view state then notifies the workspace, which
 * refreshes the dependent parts and may scroll to the new selection. Code that changes the
 * selection without wanting that scroll sets suppressReveal around the change.
 */
#include "Workspace.h"

#include "SelectedSpans.h"

#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/ui/editor/model/ViewModelBuild.h>
#include <Brisquel/ui/editor/intents/CurveIntents.h>
#include <Brisquel/ui/editor/shell/Shell.h>
#include <Brisquel/ui/inspector/controls/ControlBinding.h>
#include <Brisquel/ui/inspector/model/Intents.h>
#include <Brisquel/ui/inspector/panes/ClipViewOf.h>
#include <Brisquel/ui/inspector/panes/InspectorPanel.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/timeline/view/TimelineView.h>
#include <Brisquel/ui/top_bar/TopBarFill.h>
#include <Brisquel/ui/widgets/overlay/Overlay.h>

namespace bq2::editor
{
using bq2::shortcuts::Action;
using bq2::shortcuts::KeyKind;

namespace
{
    /** One lane over all clips as the inspector counts and steps through it: each spot keeps the
        name of its clip, so a step can cross into the next recording. */
    bq_ui::inspector::SpotSummary toSpotNavigator (const bq_ui::timeline::LaneSummary& summary)
    {
        bq_ui::inspector::SpotSummary navigator;
        navigator.lane = (bq_ui::LaneId) summary.laneId;
        navigator.total = summary.spotCount;
        navigator.changed = summary.editedCount;
        navigator.hasEdits = summary.edited;
        navigator.currentClip = summary.currentSourceId;
        for (const auto& entry : summary.spots)
        {
            // The two lists run in parallel: entry i of clips names the clip that spot i belongs
            // to, so both must grow together.
            navigator.spots.push_back (entry.ref);
            navigator.clips.push_back (entry.sourceId);
        }
        return navigator;
    }

    /** With clips of more than one recording, the inspector counts and steps over all of them. */
    std::vector<bq_ui::inspector::SpotSummary> spotNavigatorsFor (const bq_ui::TimelineModel& model)
    {
        std::vector<bq_ui::inspector::SpotSummary> navigators;
        // With a single recording the list stays empty.
        if (model.countDistinctSources() > 1)
            for (const auto& lane : bq_ui::getLaneInfos())
                navigators.push_back (toSpotNavigator (model.summariseLane ((int) lane.id)));
        return navigators;
    }

    // These actions go to performSpotCommand. An action added here needs a branch there too, or
    // that method returns false for it.
    bool isSpotEditingAction (Action a)
    {
        return a == Action::nudgeSpotValue || a == Action::nudgeSpotLength || a == Action::removeSpots || a == Action::leaveSpotUntouched
               || a == Action::useSuggestedValue;
    }

    bool isInspectorAction (Action a)
    {
        return a == Action::hearOnlyFix || a == Action::switchFix || a == Action::nextKind;
    }

    /** Navigation that an empty or blocked view has nothing for. */
    bool isNavigationAction (Action a)
    {
        return a == Action::previousLane || a == Action::nextLane || a == Action::selectLaneByNumber || a == Action::previousSpot
               || a == Action::nextSpot || a == Action::escape || a == Action::selectAllSpots;
    }

    // For these lanes the help bar and the tip card also ask the timeline whether a curve can be
    // drawn.
    bool laneHasCurve (bq_ui::LaneId lane)
    {
        return lane == bq_ui::LaneId::noiseRoom || lane == bq_ui::LaneId::tone || lane == bq_ui::LaneId::level
               || lane == bq_ui::LaneId::mouthClicks;
    }

    SpotStep stepOf (const bq_ui::timeline::LaneEdit& edit)
    {
        using T = bq_ui::timeline::LaneEditType;
        SpotStep step;
        switch (edit.type)
        {
            case T::select: step.type = SpotStep::select; break;
            case T::add: step.type = SpotStep::add; break;
            case T::useSuggested: step.type = SpotStep::useSuggested; break;
            case T::beginEdit: step.type = SpotStep::beginEdit; break;
            case T::move: step.type = SpotStep::move; break;
            case T::resize: step.type = SpotStep::setRange; break;
            case T::changeValue: step.type = SpotStep::changeValue; break;
            case T::endEdit: step.type = SpotStep::endEdit; break;
        }
        step.clipIndex = edit.clipIndex;
        step.lane = edit.laneId;
        step.spots = edit.spots;
        // The kind arrives as a plain int and is clamped before the cast, so 7 becomes 3 and -1
        // becomes 0.
        step.kind = (bq_ui::SpotKind) juce::jlimit (0, 3, edit.kind);
        step.time = edit.time;
        step.delta = edit.deltaSeconds;
        step.range = edit.range;
        step.amount = edit.deltaDb;
        return step;
    }
} // namespace

// Climbs from the component to the root and, at each level, looks through the children from front
// to back for a visible one that is kept on top. Returns null when no level has one.
juce::Component* findOnTopChild (juce::Component& component)
{
    for (auto* level = &component; level != nullptr; level = level->getParentComponent())
        for (int i = level->getNumChildComponents(); --i >= 0;)
        {
            auto* child = level->getChildComponent (i);
            // Skips the component itself and the branch the climb came through, so an on-top
            // ancestor is not reported as covering its own content.
            if (child == &component || child->isParentOf (&component) || ! child->isVisible() || ! child->isAlwaysOnTop())
                continue;
            // Tooltips and window resizers may be on top as well but do not count as something
            // opened over the component.
            if (dynamic_cast<juce::TooltipWindow*> (child) != nullptr || dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr
                || dynamic_cast<juce::ResizableBorderComponent*> (child) != nullptr)
                continue;
            return child;
        }
    return nullptr;
}

/** The inspector's spot pane and fix pane edit spots through the same spot intents as the
    timeline. */
class Workspace::InspectorSpotEdits : public bq_ui::inspector::SpotEdits
{
public:
    explicit InspectorSpotEdits (bq_ui::SpotIntents& i) : intents (i) {}
    void beginEdit (const juce::String& clip) override { intents.beginEdit (clip); }
    void setValueDb (const juce::String& clip, const bq_ui::SpotRef& spot, float db) override { intents.setValueDb (clip, spot, db); }
    void endEdit() override { intents.endEdit(); }
    void useSuggestedValue (const juce::String& clip, const std::vector<bq_ui::SpotRef>& spots) override
    {
        intents.useSuggestedValue (clip, spots);
    }
    void setLeftAlone (const juce::String& clip, const std::vector<bq_ui::SpotRef>& spots, bool leave) override
    {
        intents.setLeftAlone (clip, spots, leave);
    }
    void removeSpots (const juce::String& clip, const std::vector<bq_ui::SpotRef>& spots) override { intents.removeSpots (clip, spots); }

private:
    // Not owned. The spot intents must outlive this adapter, so setSpotIntents has to be called
    // with null or a replacement before they are destroyed.
    bq_ui::SpotIntents& intents;
};

//==============================================================================
Workspace::Workspace (bq_ui::ViewState& state, bq_ui::inspector::Intents& intents, const bq_ui::ViewSettings& initial, Hooks h)
    : viewState (state),
      inspectorIntents (intents),
      hooks (std::move (h)),
      settings (initial.sanitised()),
      viewSettingsPopover (text::get (text::TextId::viewSettings)),
      spotsHearPopover (text::get (text::TextId::spotsHearPopover)),
      intentHandler (state),
      viewGlide (state)
{
    setComponentID ("Workspace");
    shell = std::make_unique<Shell> (settings);
    addAndMakeVisible (*shell);

    timeline = std::make_unique<bq_ui::timeline::TimelineView> (viewState, *this);
    shell->setTimelineContent (timeline.get());
    // The message and the tip card are members of the workspace that the timeline merely refers
    // to; the destructor detaches both before the timeline goes.
    timeline->setOverlayChild (&voiceMessage);
    timeline->setTipCard (&tipCard);

    tipCard.onDismiss = [this] (int kind)
    {
        // Marked before updateTipCard runs, since that chooses the next tip from these settings.
        settings.markTipSeen ((bq_ui::FixKind) kind);
        if (hooks.saveViewSettings != nullptr)
            hooks.saveViewSettings (settings);
        updateTipCard();
    };
    voiceMessage.onButton = [this]
    {
        if (hooks.refreshMode != nullptr)
            hooks.refreshMode();
    };

    inspector = std::make_unique<bq_ui::inspector::InspectorPanel> (viewState, inspectorIntents);
    inspector->setOptionFlag (settings.fixDescriptionPinned);
    shell->setInspectorContent (inspector.get());

    topBarFill = std::make_unique<TopBarFill> (shell->getTopBar());

    // Takes the starting value, so viewStateChanged reacts to later changes of the hear flag and
    // not to the initial state.
    lastHearFixes = viewState.getShowOutput();
    auto& row = topBarFill->getRow();
    row.bypass.onStateChanged = [this] (bool on)
    {
        // Bypass on corresponds to a show-output value of 0. Writing only on a difference stops
        // the button and the view state from setting each other in turn.
        if ((viewState.getShowOutput() == 0) != on)
            viewState.setShowOutput (on ? 0 : 1);
    };

    timeline->addChildComponent (recordingBanner);
    // The banner is placed inside the voice track, so it has to follow the timeline's size; see
    // componentMovedOrResized.
    timeline->addComponentListener (this);
    recordingBanner.setAnimator (&shell->animator());
    recordingBanner.getStatus = [this]
    { return hooks.getRecordingProgress != nullptr ? hooks.getRecordingProgress() : RecordingProgress {}; };
    recordingBanner.onStop = [this]
    {
        // The callback is looked up when Stop is pressed, so it may be assigned after
        // construction. Stopping from the banner thus takes the same path as the top bar's
        // transfer control.
        if (auto& transfer = topBarFill->getRow().transferSelect; transfer.onTransferAction != nullptr)
            transfer.onTransferAction (bq_ui::TransferAction::stopRecording);
    };
    row.transferSelect.onRecordingChanged = [this] (bool recording)
    {
        recordingBanner.setShown (recording);
        layoutRecordingBanner();
        updateTipCard();
    };

    shell->onSettingsChanged = [this] (const bq_ui::ViewSettings& changed)
    {
        // Copies just the fields the shell changes. Taking the whole struct would overwrite
        // settings changed here since, such as seen tips or the waveform range.
        settings.inspectorWidth = changed.inspectorWidth;
        settings.laneHeight = changed.laneHeight;
        settings.helpBarVisible = changed.helpBarVisible;
        if (hooks.saveViewSettings != nullptr)
            hooks.saveViewSettings (settings);
    };
    // The lane height comes from the shell's layout, so a new layout may need a new display model.
    shell->onLayout = [this] (const bq_ui::ShellLayout&) { syncTimelineDisplay(); };

    viewSettingsPopover.setContent (&viewSettingsPanel);
    spotsHearPopover.setContent (&spotsHearPanel);
    spotsHearPanel.onKindChosen = [this] (std::optional<bq_ui::FixKind> kind) { setHearKind (kind); };

    viewSettingsPanel.setWaveformRange ({ settings.waveformViewBottomDb, settings.waveformViewTopDb });
    viewSettingsPanel.setFollowPlayhead (viewState.getFollowPlayhead());
    viewSettingsPanel.onWaveformRangeChanged = [this] (bq_ui::timeline::ViewRange range)
    {
        settings.waveformViewBottomDb = range.bottomDb;
        settings.waveformViewTopDb = range.topDb;
        syncTimelineDisplay();
        if (hooks.saveViewSettings != nullptr)
            hooks.saveViewSettings (settings);
    };
    viewSettingsPanel.onFollowPlayheadChanged = [this] (bool follow)
    {
        viewState.setFollowPlayhead (follow);
        setFollowPlayhead (follow);
    };
    viewSettingsPanel.setTimeFormatShown (barsAvailable);
    viewSettingsPanel.setTimeFormat (settings.timelineUnit);
    viewSettingsPanel.onTimeFormatChanged = [this] (bq_ui::TimelineUnit unit)
    {
        settings.timelineUnit = unit;
        syncTimelineDisplay();
        if (hooks.saveViewSettings != nullptr)
            hooks.saveViewSettings (settings);
    };

    inspector->getSpotPane().onPlayAround = [this] { playAroundSelection(); };
    viewGlide.setAnimator (&shell->animator());

    viewState.removeListener (this);
    // Registered after the children exist, because viewStateChanged uses the inspector, the
    // timeline, the top bar and the shell.
    viewState.addListener (this);

    shell->setLaneCount ((int) bq_ui::getLaneInfos().size());
    rebuildViews();
    shell->setInspectorShown (isInspectorWanted(), false);
    // While this is false, rebuildViews passes false as the second argument of setInspectorShown,
    // as the call above does; later rebuilds pass true.
    constructed = true;
    updateHelpBar();
    setSize (settings.windowWidth, settings.windowHeight);
}

Workspace::~Workspace()
{
    // Listeners and callbacks that lead back here are detached first, so that tearing down the
    // children cannot call into a half-destroyed workspace.
    viewState.removeListener (this);
    auto& row = topBarFill->getRow();
    row.bypass.onStateChanged = nullptr;
    row.transferSelect.onRecordingChanged = nullptr;
    recordingBanner.onStop = nullptr;
    timeline->removeComponentListener (this);
    // The banner is a member and outlives the timeline, so it leaves its parent before the
    // timeline is destroyed.
    timeline->removeChildComponent (&recordingBanner);
    shell->onSettingsChanged = nullptr;
    shell->onLayout = nullptr;
    viewSettingsPopover.onClose = nullptr;
    spotsHearPopover.onClose = nullptr;
    spotsHearPanel.onKindChosen = nullptr;
    timeline->setOverlayChild (nullptr);
    timeline->setTipCard (nullptr);
    shell->setTimelineContent (nullptr);
    shell->setInspectorContent (nullptr);
    playAround.cancel();
    // The glide and the banner animate on the frame's animator, which goes with the frame
    // below; their animated values must leave it first.
    viewGlide.setAnimator (nullptr);
    recordingBanner.setAnimator (nullptr);
    // The fill was built on the shell's top bar, and the timeline and inspector were the shell's
    // contents, so the shell goes last.
    topBarFill.reset();
    inspector.reset();
    timeline.reset();
    shell.reset();
}

//==============================================================================
void Workspace::setSpotIntents (bq_ui::SpotIntents* intents)
{
    intentHandler.setIntents (intents);
    inspectorSpotEdits = intents != nullptr ? std::make_unique<InspectorSpotEdits> (*intents) : nullptr;
    // Both panes hold a raw pointer to the adapter, so they must be told whenever it is replaced
    // or dropped.
    inspector->getSpotPane().spotIntents = inspectorSpotEdits.get();
    inspector->getFixPane().setSpotIntents (inspectorSpotEdits.get());
}

void Workspace::setBarsAvailable (bool available)
{
    // The chosen unit stays in the settings while bars are unavailable: withDisplayFields shows
    // seconds meanwhile, and the choice returns once bars are available again.
    barsAvailable = available;
    viewSettingsPanel.setTimeFormatShown (available);
    syncTimelineDisplay();
}

void Workspace::setPlayAroundAvailable (bool available)
{
    inspector->getSpotPane().setPlayAroundAvailable (available);
}

void Workspace::setTimelineModel (bq_ui::TimelineModel model)
{
    timelineModel = std::move (model);
    rebuildViews();
}

void Workspace::setProgressSpans (std::vector<bq_ui::ChunkProgress> spans)
{
    // Kept even while the content is hidden; the rebuild that brings the content back then passes
    // the latest spans on. With content shown, the timeline takes them without a full rebuild.
    timelineModel.progress = std::move (spans);
    if (! modeModel.showsContent)
        return;
    timeline->setProgressSpans (timelineModel.progress);
}

void Workspace::setAnalysisState (const AnalysisBoxState& state)
{
    if (state == analysisState)
        return;
    // Of the analysis state, the timeline's display fields use only the running flag, so other
    // changes such as a new kind need no sync.
    const bool runningChanged = state.running != analysisState.running;
    analysisState = state;
    shell->getAnalysisBox().setState (state);
    if (runningChanged)
        syncTimelineDisplay();
    updateInteractionState();
    // Needed besides the call above, which returns early when the busy state is unchanged and
    // would leave the help bar with the old analysis kind.
    updateHelpBar();
}

void Workspace::setModeModel (const ModeModel& model)
{
    if (model == modeModel)
        return;
    // These two fields decide which models rebuildViews shows. A change of message text or button
    // alone skips the rebuild.
    const bool structural = model.showsContent != modeModel.showsContent || model.emptyLevel != modeModel.emptyLevel;
    // Stored before the calls below, which read the mode through this member.
    modeModel = model;
    voiceMessage.setModel (modeModel);
    inspector->setSuspended (blocked());
    timeline->setControlsEnabled (modeModel.emptyLevel == 0);
    if (structural)
        rebuildViews();
    shell->setInspectorShown (isInspectorWanted(), true);
    updateHelpBar();
    updateTipCard();
}

void Workspace::setTempo (std::optional<Tempo> newTempo)
{
    if (newTempo == tempo)
        return;
    tempo = newTempo;
    syncTimelineDisplay();
}

void Workspace::applyViewSettings (const bq_ui::ViewSettings& newSettings)
{
    settings = newSettings.sanitised();
    shell->applySettings (settings);
    inspector->setOptionFlag (settings.fixDescriptionPinned);
    viewSettingsPanel.setWaveformRange ({ settings.waveformViewBottomDb, settings.waveformViewTopDb });
    viewSettingsPanel.setTimeFormat (settings.timelineUnit);
    syncTimelineDisplay();
    updateTipCard();
}

void Workspace::updateInteractionState()
{
    // There is no polling here, so this has to be called after anything that may open or close an
    // overlay or dialog; the popovers do so on opening and from their close callbacks.
    const bool busy = overlayOrDialogShowing();
    if (busy == lastBusy)
        return;
    lastBusy = busy;
    timeline->refreshVoiceTexts();
    updateHelpBar();
    updateTipCard();
}

bool Workspace::isInspectorWanted() const
{
    // The inspector is wanted with a lane open, a model to show and an empty level of 0; any other
    // level hides it.
    return modeModel.emptyLevel == 0 && shownModel != nullptr && viewState.getSelectedLane().has_value();
}

//==============================================================================
bool Workspace::overlayOrDialogShowing() const
{
    return widgets::Overlay::anyOpenIn (*shell) || (hooks.isDialogShowing != nullptr && hooks.isDialogShowing());
}

const std::shared_ptr<const bq_ui::ViewModel>& Workspace::placeholder()
{
    // Built once and reused, because rebuildViews and updateTipCard compare models by pointer. A
    // new placeholder at each call would look like a changed clip.
    if (placeholderModel == nullptr)
        placeholderModel = bq_ui::makeSharedViewModel (bq_ui::buildPlaceholderModel());
    return placeholderModel;
}

std::shared_ptr<const bq_ui::ViewModel> Workspace::selectionViewModel() const
{
    // With the content hidden there is no selection model, so the inspector and the key commands
    // do not work on spots the user cannot see.
    if (! modeModel.showsContent)
        return nullptr;
    return timelineModel.viewModelForSelection (viewState);
}

std::vector<bq_ui::SpotRef> Workspace::openLaneRefs() const
{
    const auto lane = viewState.getSelectedLane();
    const auto vm = selectionViewModel();
    return lane.has_value() && vm != nullptr ? vm->spotRefsOfLane ((int) *lane) : std::vector<bq_ui::SpotRef> {};
}

double Workspace::secondsPerPixel() const
{
    const auto span = timeline->visibleRange();
    const auto length = span.end - span.start;
    // 20 s over 1000 pixels gives 0.02. The result is 0 before the timeline has a width;
    // performCommand then sends no length change, and the reveal margin becomes 0.
    return length > 0.0 && span.width > 0 ? length / span.width : 0.0;
}

bq_ui::TimelineModel Workspace::withDisplayFields (bq_ui::TimelineModel model) const
{
    model.waveformBottomDb = settings.waveformViewBottomDb;
    model.waveformTopDb = settings.waveformViewTopDb;
    // Prefers the height the shell really laid out; the setting serves until a layout exists.
    model.laneHeight = shell->getLayout().laneHeight > 0 ? shell->getLayout().laneHeight : settings.laneHeight;
    model.showProgress = analysisState.running;
    model.timelineUnit = (int) (barsAvailable ? settings.timelineUnit : bq_ui::TimelineUnit::Seconds);
    model.tempoValid = tempo.has_value();
    // Without a tempo the model keeps its earlier bpm and time signature, marked not valid by the
    // flag above.
    if (tempo.has_value())
    {
        model.bpm = tempo->bpm;
        model.timeSigNumerator = tempo->numerator;
        model.timeSigDenominator = tempo->denominator;
    }
    return model;
}

void Workspace::syncTimelineDisplay()
{
    // Starts from the model on display and not from timelineModel, because rebuildViews may have
    // emptied the clips for the current mode and a sync must not bring them back.
    const auto& current = timeline->getModel();
    auto next = withDisplayFields (current);
    // Two models without a valid tempo count as equal whatever old numbers they carry.
    const auto sameTempo = current.tempoValid == next.tempoValid
                           && (! current.tempoValid
                               || (current.bpm == next.bpm && current.timeSigNumerator == next.timeSigNumerator
                                   && current.timeSigDenominator == next.timeSigDenominator));
    // Each field that withDisplayFields sets has to be compared here; one left out could change
    // without the timeline being told.
    if (current.waveformBottomDb == next.waveformBottomDb && current.waveformTopDb == next.waveformTopDb
        && current.laneHeight == next.laneHeight && current.showProgress == next.showProgress
        && current.timelineUnit == next.timelineUnit && sameTempo)
        return;
    ++displayUpdateCount;
    timeline->setModel (std::move (next));
}

void Workspace::rebuildViews()
{
    ++rebuildCount;
    // Works on a copy so that timelineModel keeps its clips and progress while they are hidden,
    // ready for the mode that shows content again.
    auto shown = timelineModel;
    if (! modeModel.showsContent)
    {
        shown.clips.clear();
        shown.currentIndex = 0;
        shown.progress.clear();
    }
    if (shown.clips.empty())
        shown.fallbackViewModel = placeholder();

    // The inspector's base model is chosen apart from the timeline's clips: at empty level 1 with
    // the content hidden, the timeline has no clips while the inspector still rests on the current
    // one. Level 2 gives the placeholder.
    auto clipShown = modeModel.emptyLevel != 2 ? timelineModel.currentViewModel() : nullptr;
    if (clipShown == nullptr)
        clipShown = placeholder();
    // Compares pointers, so the inspector's base view is built again only for a different model
    // object.
    const bool shownChanged = clipShown != shownModel;
    shownModel = clipShown;
    clipModel = shown.currentViewModel();

    timeline->setModel (withDisplayFields (shown));
    if (shownChanged)
        inspector->setBaseViewModel (bq_ui::inspector::clipViewOf (*shownModel));
    showInspectorModel();
    inspector->setSpotNavigators (spotNavigatorsFor (shown));

    if (! viewState.getSelectedSpots().empty())
    {
        // Dropping spots that the new model no longer has is not a choice by the user, so it must
        // not scroll the view.
        const ScopedSuppress suppress (suppressReveal);
        const auto lane = viewState.getSelectedLane();
        const auto vm = selectionViewModel();
        // Keeps the selected spots that still exist in the open lane. Without a lane or a model
        // there is nothing to check them against, so the selection is cleared.
        if (lane.has_value() && vm != nullptr)
            viewState.keepSpots (vm->spotRefsOfLane ((int) *lane));
        else
            viewState.clearSpots();
    }
    shell->setInspectorShown (isInspectorWanted(), constructed);
    updateHelpBar();
    updateTipCard();
}

void Workspace::showInspectorModel()
{
    const auto vm = selectionViewModel();
    // Runs on every view state change, so the converted clip view is cached by the address of its
    // source model and built again only when that changes.
    if (vm.get() != inspectorView.first || (vm == nullptr) != (inspectorView.second == nullptr))
        inspectorView = { vm.get(), vm != nullptr ? std::make_shared<const bq_ui::inspector::ClipView> (bq_ui::inspector::clipViewOf (*vm)) : nullptr };
    inspector->setViewModel (inspectorView.second);
}

void Workspace::updateHelpBar()
{
    auto state = makeHelpState (viewState);
    state.analysing = analysisState.kind == AnalysisBoxState::kindRunning;
    state.analysisFailed = analysisState.kind == AnalysisBoxState::kindFailed;
    if (const auto mode = timeline->startedSpotGestureMode())
        state.gesture = *mode == bq_ui::timeline::SpotGesture::modeBand       ? 1
                        : *mode == bq_ui::timeline::SpotGesture::modeResizing ? 2
                        : *mode == bq_ui::timeline::SpotGesture::modeBarLevel || *mode == bq_ui::timeline::SpotGesture::modeHandleLevel
                            ? 3
                            : 0;
    // Edit style 1 marks the lanes for which the help bar is told whether there is anything to
    // work on.
    const auto lane = viewState.getSelectedLane();
    if (lane.has_value() && clipModel != nullptr)
        if (const auto* l = clipModel->findLane ((int) *lane); l != nullptr && l->editStyle == 1)
        {
            std::vector<bq_ui::SpotKind> kinds;
            for (const auto& s : l->spots)
                if (std::find (kinds.begin(), kinds.end(), s.ref.kind) == kinds.end())
                    kinds.push_back (s.ref.kind);
            // A lane also counts as empty when its spots have two or more kinds and none is the
            // chosen one. Spots of kinds 0 and 1 with kind 2 chosen give true; spots of kind 0
            // alone with kind 2 chosen give false.
            state.laneEmpty = l->spots.empty()
                              || (kinds.size() >= 2 && std::find (kinds.begin(), kinds.end(), viewState.getSpotKind()) == kinds.end());
        }
    if (lane.has_value() && laneHasCurve (*lane))
        state.canDrawOnVoice = ! blocked() && timeline->drawableCurve (true).has_value();
    state.quiet = overlayOrDialogShowing();
    shell->getHelpBar().setHintsEnabled (modeModel.showsContent);
    shell->getHelpBar().setHelpState (state);
}

void Workspace::updateTipCard()
{
    std::optional<int> kind;
    // The placeholder is ruled out by pointer, so no tip appears over a view without a real clip,
    // nor while the recording banner takes the space.
    if (! blocked() && modeModel.showsContent && clipModel != nullptr && clipModel != placeholderModel && ! recordingBanner.isVisible())
    {
        std::vector<int> available;
        for (const auto& lane : clipModel->lanes)
            for (const auto& k : lane.kinds)
                available.push_back ((int) k.kind);
        const auto lane = viewState.getSelectedLane();
        kind = bq_ui::timeline::tipKindForLane (lane.has_value() ? std::optional<int> ((int) *lane) : std::nullopt,
                                                (int) viewState.getSpotKind(), available, settings);
        // A tip about drawing a curve would mislead where no curve can be drawn at the moment.
        if (lane.has_value() && laneHasCurve (*lane) && ! timeline->drawableCurve (true).has_value())
            kind.reset();
    }
    // This runs on every view state change, so the timeline is laid out again only when the tip
    // really differs.
    if (kind != tipCard.getTipKind())
    {
        tipCard.setTipKind (kind);
        // The timeline places the card; its height follows the text.
        tipCard.setSize (bq_ui::timeline::TipCard::preferredWidth(), kind.has_value() ? tipCard.preferredHeight() : 0);
        timeline->resized();
    }
}

void Workspace::layoutRecordingBanner()
{
    const auto voice = timeline->getLayout().voiceTrack;
    // The banner takes at most 34 pixels of the voice track: a track 120 high gives 34, one 20
    // high gives 20.
    recordingBanner.setBounds (bannerBounds (voice.withHeight (juce::jmax (0, juce::jmin (voice.getHeight(), 34)))));
    if (recordingBanner.isVisible())
        recordingBanner.toFront (false);
}

//==============================================================================
void Workspace::resized()
{
    shell->setBounds (getLocalBounds());
}

void Workspace::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // As a child of the timeline the banner moves along with it, so only a change of size needs a
    // new layout.
    if (wasResized && &component == timeline.get())
        layoutRecordingBanner();
}

bool Workspace::isInterestedInFileDrag (const juce::StringArray& files)
{
    return fileDropTarget.isInterestedInFileDrag (files);
}

void Workspace::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    fileDropTarget.fileDragEnter (files, x, y);
}

void Workspace::fileDragExit (const juce::StringArray& files)
{
    fileDropTarget.fileDragExit (files);
}

void Workspace::filesDropped (const juce::StringArray& files, int x, int y)
{
    fileDropTarget.filesDropped (files, x, y);
}

//==============================================================================
void Workspace::selectLane (int laneId)
{
    if (blocked())
        return;
    // The spot or lane was picked on the timeline itself, so the view must stay where the user
    // clicked.
    const ScopedSuppress suppress (suppressReveal);
    viewState.selectLane ((bq_ui::LaneId) laneId);
}

void Workspace::clearSelection()
{
    if (blocked())
        return;
    const ScopedSuppress suppress (suppressReveal);
    viewState.clearSelection();
}

void Workspace::selectSpot (int clipIndex, const bq_ui::SpotRef& spot, bool extend)
{
    if (blocked())
        return;
    // A click in another clip of the same source keeps the selection's clip id, so extending adds
    // to the existing selection instead of starting one under another clip's name. With no spots
    // selected, the clicked clip gives the key.
    const auto key = ! viewState.getSelectedSpots().empty() && timelineModel.isClipShowingSameSource (clipIndex, viewState)
                         ? viewState.getClipId()
                         : timelineModel.clipName (clipIndex);
    const ScopedSuppress suppress (suppressReveal);
    if (extend)
        viewState.toggleSpot (spot, key);
    else
        viewState.selectSpot (spot, key);
}

void Workspace::seek (double seconds)
{
    if (hooks.seek != nullptr)
        hooks.seek (seconds);
}

void Workspace::toggleViewSettings (juce::Component& anchor)
{
    if (viewSettingsPopover.isOpen())
    {
        viewSettingsPopover.close();
        return;
    }
    // Loaded again at each opening, since these values can change elsewhere while the popover is
    // closed.
    viewSettingsPanel.setWaveformRange ({ settings.waveformViewBottomDb, settings.waveformViewTopDb });
    viewSettingsPanel.setFollowPlayhead (viewState.getFollowPlayhead());
    viewSettingsPanel.setTimeFormat (settings.timelineUnit);
    timeline->setViewSettingsOpen (true);
    // The close callback clears the timeline's open mark however the popover is closed, including
    // by Escape or by a second press of the button.
    viewSettingsPopover.onClose = [this]
    {
        timeline->setViewSettingsOpen (false);
        updateInteractionState();
    };
    viewSettingsPopover.showAt (anchor, false, 4);
    updateInteractionState();
}

void Workspace::applySpotIntents (const std::vector<bq_ui::timeline::LaneEdit>& edits)
{
    if (blocked())
        return;
    {
        // The inner block ends the suppression once the steps are applied, so it does not cover
        // the refresh requested below.
        const ScopedSuppress suppress (suppressReveal);
        std::vector<SpotStep> steps;
        steps.reserve (edits.size());
        for (const auto& edit : edits)
            steps.push_back (stepOf (edit));
        intentHandler.apply (steps, timelineModel);
    }
    // After an add or a move the selection may name a spot that the current view model does not
    // hold yet. One such spot is enough to ask for a fresh model, hence the break.
    const auto refs = openLaneRefs();
    for (const auto& spot : viewState.getSelectedSpots())
        if (std::find (refs.begin(), refs.end(), spot) == refs.end())
        {
            if (hooks.refreshModel != nullptr)
                hooks.refreshModel();
            break;
        }
    updateHelpBar();
}

void Workspace::refresh()
{
    updateHelpBar();
}

namespace
{
std::optional<bq_ui::HearTarget> hearTargetOf (const juce::String& key)
{
    // An unknown or empty key gives no target. A key for a whole lane gives the lane without a
    // kind.
    const auto fix = bq_ui::inspector::findFixByKey (key);
    return fix.has_value() ? std::optional<bq_ui::HearTarget> (
               bq_ui::HearTarget { fix->lane, fix->isFixKind ? std::optional<bq_ui::FixKind> (fix->kind) : std::nullopt })
                           : std::nullopt;
}
} // namespace

void Workspace::listenTo (const juce::String& key)
{
    inspectorIntents.setListenTarget (key);
    viewState.setHearOnly (hearTargetOf (key));
}

void Workspace::followListenTarget()
{
    // Hearing alone also starts and ends outside the workspace (an export, undo): the view shows
    // what is heard.
    const auto target = hearTargetOf (inspectorIntents.getValue (bq_params::listenModeActiveSection).toString());
    // Skipping equal targets avoids a needless view state change.
    if (viewState.getHearOnly() != target)
        viewState.setHearOnly (target);
}

void Workspace::stopHearing()
{
    inspectorIntents.setListenTarget ({});
    viewState.setHearOnly (std::nullopt);
}

void Workspace::setHearKind (std::optional<bq_ui::FixKind> kind)
{
    viewState.setSpotsHearKind (kind);
    // The kind is read back from the view state, so the listen name matches what was stored there.
    listenTo (bq_ui::getSpotsHearListenName (viewState.getSpotsHearKind()));
}

void Workspace::hearSpots()
{
    const auto current = inspectorIntents.getValue (bq_params::listenModeActiveSection).toString();
    // Works as a toggle: while any key of the spots lane is being heard, a press ends hearing and
    // closes the popover. Otherwise hearing starts with the kind chosen last, and the popover
    // offers the others.
    if (current.isNotEmpty() && bq_ui::inspector::laneHasHearKey (bq_ui::LaneId::spots, current))
    {
        spotsHearPopover.close();
        stopHearing();
        return;
    }
    setHearKind (viewState.getSpotsHearKind());
    const auto [header, button] = timeline->laneButtonBounds ((int) bq_ui::LaneId::spots);
    // Hearing has already started at this point and stays on; without a header there is just no
    // place to anchor the popover.
    if (header == nullptr)
        return;
    spotsHearPanel.setKinds (bq_ui::getKindsOfLane (bq_ui::LaneId::spots));
    spotsHearPanel.setSelection (viewState.getSpotsHearKind());
    spotsHearPopover.onClose = [this] { updateInteractionState(); };
    spotsHearPopover.placeNextTo (*header, button, false, 4);
    updateInteractionState();
}

void Workspace::hearLane (int laneId)
{
    // The spots lane has several listen keys, one of which is chosen in a popover, so comparing
    // with a single key as below would not be enough.
    if ((bq_ui::LaneId) laneId == bq_ui::LaneId::spots)
        return hearSpots();
    const auto key = bq_ui::getLaneListenName ((bq_ui::LaneId) laneId);
    if (inspectorIntents.getValue (bq_params::listenModeActiveSection).toString() == key)
        stopHearing();
    else
        listenTo (key);
}

void Workspace::toggleLaneSwitch (int laneId)
{
    // The kinds come from the model on display and may be empty when there is none.
    std::vector<bq_ui::FixKind> available;
    if (clipModel != nullptr)
        for (const auto& lane : clipModel->lanes)
            for (const auto& kind : lane.kinds)
                available.push_back (kind.kind);
    bq_ui::inspector::toggleLane (inspectorIntents, available, (bq_ui::LaneId) laneId);
}

void Workspace::setFollowPlayhead (bool follow)
{
    if (hooks.saveFollowPlayhead != nullptr)
        hooks.saveFollowPlayhead (follow);
}

void Workspace::drawCurveStroke (const bq_ui::timeline::BandStroke& stroke)
{
    if (curveIntents == nullptr || blocked())
        return;
    // The stroke's index refers to the clips the timeline shows. These can be empty while
    // timelineModel still has clips, so the index is checked against the timeline's own model.
    const auto& model = timeline->getModel();
    if (stroke.clipIndex < 0 || (size_t) stroke.clipIndex >= model.clips.size() || model.clips[(size_t) stroke.clipIndex].viewModel == nullptr)
        return;
    curveIntents->drawStroke (timelineModel.clipName (stroke.clipIndex), stroke);
}

bool Workspace::isBusy()
{
    return blocked() || overlayOrDialogShowing();
}

void Workspace::setLoopRange (juce::Range<double> range)
{
    if (hooks.setLoopRange != nullptr)
        hooks.setLoopRange (range);
}

bool Workspace::toggleLooping()
{
    auto& transport = topBarFill->getRow().transport;
    // A disabled loop button also blocks the shortcut, and false tells the caller that nothing was
    // toggled.
    if (! transport.getLoopButton().isEnabled() || transport.onLoop == nullptr)
        return false;
    transport.onLoop();
    return true;
}

//==============================================================================
void Workspace::viewStateChanged (const bq_ui::ViewState&)
{
    showInspectorModel();
    viewSettingsPanel.setFollowPlayhead (viewState.getFollowPlayhead());

    // Bypass mirrors the hear flag both ways; a side that already matches is not told again.
    if (viewState.getShowOutput() != lastHearFixes)
    {
        // Updated before the callbacks below, so a view state change they cause does not run this
        // block again for the same value.
        lastHearFixes = viewState.getShowOutput();
        auto& bypass = topBarFill->getRow().bypass;
        const bool on = lastHearFixes == 0;
        if (bypass.isBypassed() != on)
        {
            bypass.setBypassed (on);
            if (bypass.onBypassChanged != nullptr)
                bypass.onBypassChanged (on);
        }
    }

    shell->setInspectorShown (isInspectorWanted(), true);
    updateHelpBar();
    updateTipCard();

    // Must come before getTarget below: if the range was moved from elsewhere, the glide ends
    // here, and the reveal then judges the range on display instead of an abandoned target.
    viewGlide.sync();
    // During a spot gesture the pointer is holding the spot, and a scrolling view would pull the
    // timeline away under it.
    const bool suppress = suppressReveal || timeline->isSpotGestureRunning();
    // Called even when suppressed, because update then still records the selection as seen.
    selectionReveal.update (viewState, timelineModel, suppress, secondsPerPixel(), viewGlide.getTarget(),
                            [this] (juce::Range<double> range) { viewGlide.glideTo (range); });
}

//==============================================================================
void Workspace::fillKeyContext (bq2::shortcuts::KeyContext& context) const
{
    context.spots = openLaneRefs();
    // Adds to the caller's flag and does not replace it, so a popup known only to the caller still
    // counts.
    context.popupOpen = context.popupOpen || widgets::Overlay::anyOpenIn (*shell);
}

bool Workspace::handleKey (const bq2::shortcuts::Key& key, bq2::shortcuts::KeyContext context, bq_ui::EditorKeyTarget& target)
{
    fillKeyContext (context);
    // Swallowing comes second: a spot editing key that no stage could use is still reported as
    // handled while spots are selected.
    return dispatchKeyAction (key, context, target) || swallowsKey (key, context);
}

bool Workspace::dispatchKeyAction (const bq2::shortcuts::Key& key, const bq2::shortcuts::KeyContext& context, bq_ui::EditorKeyTarget& target)
{
    // The command is offered in a fixed order: an open overlay for Escape, the inspector, the
    // timeline, then the stages below. The first to return true ends the search, so moving a stage
    // changes which part wins a shared key.
    const auto command = bq2::shortcuts::findCommand (key, viewState, context);
    if (command.action == Action::none)
        return false;
    if (command.action == Action::escape && widgets::Overlay::anyOpenIn (*shell))
        return widgets::Overlay::closeTopmost (*shell);
    // With a popup open, navigation commands pass on even when blocked, so Escape can still reach
    // the popup.
    if (blocked() && isNavigationAction (command.action) && ! context.popupOpen)
        return false;

    // Selection changes by key leave the view where it is, except that stepping to a spot off
    // screen brings it into view.
    const auto selectByKey = [this, &command] (const std::function<bool()>& change)
    {
        // The flag has to be set while the change runs, because viewStateChanged reads it when the
        // selection changes.
        const ScopedSuppress suppress (suppressReveal);
        if (command.action == Action::nextSpot || command.action == Action::previousSpot)
            suppressReveal = false;
        return change();
    };

    // The inspector steps through the open lane's spots of every recording shown.
    if (selectByKey ([&] { return inspector->handleKey (key, context); }))
        return true;
    if (isInspectorAction (command.action))
        return false; // hear, switch and next kind belong to the inspector alone
    if (timeline->handleIntent (command))
        return true;

    // The editor's own stage.
    if (! target.isCommandAvailable ((int) command.action))
        return false;
    // The workspace's own overlays were dealt with at the top, so a popup still open here is one
    // the caller reported.
    if (command.action == Action::escape && context.popupOpen)
        return target.escape();
    if (selectByKey ([&] { return command.execute (viewState, context); }))
    {
        // The view state already holds the new value; this passes it to the hook that saves it.
        if (command.action == Action::toggleFollowPlayhead)
            setFollowPlayhead (viewState.getFollowPlayhead());
        return true;
    }
    if (command.action == Action::playPause)
        return togglePlayback();
    if (command.action == Action::playAround)
        return playAroundSelection();
    if (command.action == Action::toggleBypass)
        return toggleBypass();
    if (isSpotEditingAction (command.action))
        return performSpotCommand (command);
    return target.performCommand (command);
}

bool Workspace::swallowsKey (const bq2::shortcuts::Key& key, const bq2::shortcuts::KeyContext& context) const
{
    // Alt with Up is swallowed and Shift with Left is not, as in isSpotEditingKey. Text fields
    // keep their keys, and so do shortcuts with the command modifier.
    if (viewState.getSelectedSpots().empty() || context.textEditing || key.command)
        return false;
    const bool horizontal = key.kind == KeyKind::left || key.kind == KeyKind::right;
    const bool arrow = horizontal || key.kind == KeyKind::up || key.kind == KeyKind::down;
    return key.kind == KeyKind::backspace || key.kind == KeyKind::del || (arrow && key.alt) || (horizontal && ! key.shift);
}

bool Workspace::performSpotCommand (const bq2::shortcuts::Command& command)
{
    // These two actions depend on the state of the selected spots and go through the inspector's
    // adapter; the others go to the intent handler further down.
    if (command.action == Action::leaveSpotUntouched || command.action == Action::useSuggestedValue)
    {
        const auto lane = viewState.getSelectedLane();
        const auto vm = selectionViewModel();
        const auto* laneModel = lane.has_value() && vm != nullptr ? vm->findLane ((int) *lane) : nullptr;
        if (inspectorSpotEdits == nullptr || laneModel == nullptr || blocked())
            return false;
        std::vector<const bq_ui::SpotModel*> items;
        // Refs that the open lane no longer holds are left out, and if none remain the command is
        // not handled.
        for (const auto& spot : viewState.getSelectedSpots())
            if (const auto* item = laneModel->findSpot (spot))
                items.push_back (item);
        if (items.empty())
            return false;
        const auto key = viewState.getClipId();
        if (command.action == Action::leaveSpotUntouched)
        {
            // A mixed selection is first brought to one state: with two of three spots left alone
            // the result is true, and only when all three are left alone does the next press give
            // false.
            const bool leave = std::any_of (items.begin(), items.end(), [] (auto* i) { return i->state != bq_ui::SpotModel::leftAlone; });
            inspectorSpotEdits->setLeftAlone (key, command.spots, leave);
            return true;
        }
        std::vector<bq_ui::SpotRef> refs;
        // Spots the user added are passed over. If the selection holds nothing else, the command
        // returns false.
        for (const auto* item : items)
            if (! item->userAdded)
                refs.push_back (item->ref);
        if (refs.empty())
            return false;
        inspectorSpotEdits->useSuggestedValue (key, refs);
        return true;
    }

    SpotCommand spotCommand;
    if (command.action == Action::nudgeSpotValue)
        spotCommand.type = SpotCommand::changeValue;
    else if (command.action == Action::nudgeSpotLength)
        spotCommand.type = SpotCommand::changeLength;
    else if (command.action == Action::removeSpots)
        spotCommand.type = SpotCommand::remove;
    else
        return false;
    spotCommand.step = command.step;
    spotCommand.direction = command.endEdge;
    spotCommand.longer = command.grow;
    // A command that names no spots applies to the current selection.
    spotCommand.spots = command.spots.empty() ? viewState.getSelectedSpots() : command.spots;
    // The edit may replace the selected refs with moved ones, and that must not scroll the view.
    const ScopedSuppress suppress (suppressReveal);
    return intentHandler.performCommand (spotCommand, secondsPerPixel(), spotRoom (timelineModel, viewState), openLaneRefs());
}

bool Workspace::playAroundSelection()
{
    // A second press while the passage plays ends it and starts nothing new.
    if (playAround.isActive())
    {
        playAround.cancel();
        return true;
    }
    // The range is built from the selected spots' timeline spans and the end of the timeline. When
    // blocked, or when no range results, the key acts as plain play and pause.
    if (! blocked())
        if (const auto range = playAroundRange (selectedSpotSpans (timelineModel, viewState), timelineModel.timeRange().getEnd()))
            return playAround.start (*range);
    return togglePlayback();
}

bool Workspace::togglePlayback()
{
    // False when no playback callback is set, so the key counts as not handled.
    return playAround.togglePlayback != nullptr && playAround.togglePlayback();
}

bool Workspace::toggleBypass()
{
    auto& bypass = topBarFill->getRow().bypass;
    // The shortcut follows the button: hidden or disabled, it cannot be switched by key either.
    if (! bypass.isShowing() || ! bypass.isEnabled())
        return false;
    const bool on = ! bypass.isBypassed();
    // Called by hand as in viewStateChanged, which makes this call only when the button does not
    // yet match the view state.
    if (bypass.onBypassChanged != nullptr)
        bypass.onBypassChanged (on);
    bypass.setBypassed (on);
    return true;
}
} // namespace bq2::editor
