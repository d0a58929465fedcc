/*
 * Runs a whole Workspace without a window and checks how its parts stay in step. A mode model and
 * a timeline model go in, the shared ViewState carries the selection, zoom and hear flags, and
 * changes there reach the timeline, the inspector and the top bar. Keys enter through handleKey(),
 * which acts on them itself, passes commands to the key target or reports them as not taken.
 * Recording fakes stand in for the edit interfaces, and hooks catch what would be saved. Two free
 * functions, for the reveal range and for on-top children, are tested on their own.
 */
#include <Brisquel/ui/editor/workspace/Workspace.h>

#include <Brisquel/ui/editor/model/ViewModelBuild.h>
#include <Brisquel/ui/editor/shell/Shell.h>
#include <Brisquel/ui/inspector/panes/InspectorPanel.h>
#include <Brisquel/ui/inspector/tests/FakeIntents.h>
#include <Brisquel/ui/timeline/view/TimelineView.h>
#include <Brisquel/ui/top_bar/TopBarFill.h>

#include <gtest/gtest.h>

using bq2::editor::Workspace;
using bq2::shortcuts::Key;
using bq2::shortcuts::KeyKind;

namespace
{
/** Records the spot edits the workspace asks for. */
struct RecordingSpotIntents : bq_ui::SpotIntents
{
    void beginEdit (const juce::String&) override {}
    void endEdit() override {}
    std::optional<bq_ui::SpotRef> addSpot (const juce::String&, bq_ui::SpotKind, double) override { return std::nullopt; }
    std::vector<bq_ui::SpotRef> moveSpots (const juce::String&, const std::vector<bq_ui::SpotRef>& s, double) override { return s; }
    // The edits here return their input or nothing and never touch a model, so a test sees only
    // what the workspace does by itself.
    std::vector<bq_ui::SpotRef> resizeSpots (const juce::String&, const std::vector<bq_ui::SpotRef>& s, double, double) override
    {
        return s;
    }
    std::optional<bq_ui::SpotRef> setSpotRange (const juce::String&, const bq_ui::SpotRef& s, juce::Range<double>) override { return s; }
    void removeSpots (const juce::String& clip, const std::vector<bq_ui::SpotRef>& spots) override { removed.push_back ({ clip, spots }); }
    void changeValueDb (const juce::String&, const std::vector<bq_ui::SpotRef>&, float) override {}
    void setValueDb (const juce::String&, const bq_ui::SpotRef&, float) override {}
    void useSuggestedValue (const juce::String&, const std::vector<bq_ui::SpotRef>&) override {}
    void setLeftAlone (const juce::String&, const std::vector<bq_ui::SpotRef>&, bool) override {}

    // One entry for each removal: the clip id and the spots removed from it.
    std::vector<std::pair<juce::String, std::vector<bq_ui::SpotRef>>> removed;
};

struct RecordingKeyTarget : bq_ui::EditorKeyTarget
{
    bool isCommandAvailable (int command) override { return command != 0; }
    // Never takes Escape, so a handled Escape in these tests was handled by the workspace.
    bool escape() override { return false; }
    bool performCommand (const bq2::shortcuts::Command& command) override
    {
        commands.push_back (command.action);
        return true;
    }
    std::vector<bq2::shortcuts::Action> commands;
};

// Makes a breath of 0.1 s, so its centre lies at start + 0.05; the glide test relies on that.
bq_ui::SpotModel breathAt (double start)
{
    bq_ui::SpotModel spot;
    spot.ref = { bq_ui::SpotKind::Breath, start };
    spot.start = start;
    spot.end = start + 0.1;
    spot.valueDb = -10.0f;
    return spot;
}

/** One 20 s clip named "voice" with three breaths in the spots lane. */
bq_ui::TimelineModel oneClip (std::vector<double> breaths = { 1.0, 6.0, 15.0 })
{
    // The placeholder brings the full set of lanes; only the spots lane is filled, in the order of
    // the given times. The length of 20 s also tells this model apart from the bare placeholder,
    // whose length is 0.
    auto vm = bq_ui::buildPlaceholderModel();
    vm.lengthSeconds = 20.0;
    for (auto& lane : vm.lanes)
        if (lane.id == (int) bq_ui::LaneId::spots)
            for (auto t : breaths)
                lane.spots.push_back (breathAt (t));
    bq_ui::TimelineModel model;
    bq_ui::timeline::Clip clip;
    clip.start = 0.0;
    clip.end = 20.0;
    clip.sourceId = "voice";
    clip.viewModel = bq_ui::makeSharedViewModel (std::move (vm));
    model.clips.push_back (clip);
    return model;
}

// Level 0 is normal use, level 1 still shows the content but blocks navigation and the inspector,
// and level 2 shows no content and asks for a file.
bq2::editor::ModeModel modeWith (int emptyLevel)
{
    bq2::editor::ModeModel mode;
    mode.showsContent = emptyLevel != 2;
    mode.emptyLevel = emptyLevel;
    mode.kind = emptyLevel == 2 ? bq2::editor::EmptyKind::dropFile : bq2::editor::EmptyKind::none;
    return mode;
}
} // namespace

// Holds one workspace with everything it refers to. The view state, the intents and the values the
// hooks write to are declared before the workspace, because members are built in that order and
// the workspace takes them in its constructor.
class WorkspaceTest : public ::testing::Test
{
protected:
    Workspace::Hooks hooks()
    {
        Workspace::Hooks h;
        h.saveViewSettings = [this] (const bq_ui::ViewSettings& s) { saved.push_back (s); };
        h.refreshModel = [this] { ++modelRefreshes; };
        return h;
    }

    // Brings the workspace into normal use. Calling it again replaces the model and keeps the view
    // state, including the selection.
    void open (bq_ui::TimelineModel model = oneClip())
    {
        workspace.setModeModel (modeWith (0));
        workspace.setTimelineModel (std::move (model));
    }

    // The result tells whether the key was taken; a key that was not taken is left to the caller.
    bool press (Key key) { return workspace.handleKey (key, {}, keyTarget); }

    bq_ui::ViewState viewState;
    inspector_test::FakeIntents intents;
    std::vector<bq_ui::ViewSettings> saved;
    int modelRefreshes = 0;
    Workspace workspace { viewState, intents, bq_ui::ViewSettings {}, hooks() };
    RecordingSpotIntents spotIntents;
    RecordingKeyTarget keyTarget;
};

TEST_F (WorkspaceTest, withoutClipsTheTimelineShowsTheLanesOfThePlaceholder)
{
    workspace.setTimelineModel ({});
    const auto& shown = workspace.getTimeline().getModel();
    ASSERT_EQ (shown.clips.size(), 1u) << "an empty clip carries the placeholder's lanes";
    ASSERT_NE (shown.clips[0].viewModel, nullptr);
    EXPECT_EQ (shown.clips[0].viewModel->lanes.size(), bq_ui::getLaneInfos().size());
    EXPECT_EQ (shown.timeRange().getLength(), 0.0);
    ASSERT_NE (workspace.getShownModel(), nullptr);
    EXPECT_EQ (workspace.getShownModel()->lengthSeconds, 0.0) << "the inspector shows the placeholder";

    // Keeps the pointer, so the check below compares identity: an equal but newly built
    // placeholder would fail it.
    const auto placeholder = workspace.getShownModel();
    workspace.setTimelineModel ({});
    EXPECT_EQ (workspace.getShownModel(), placeholder) << "built once and kept";
}

TEST_F (WorkspaceTest, theModeDecidesWhatTheInspectorShows)
{
    struct Case
    {
        int emptyLevel;
        bool clipShown, inspectorWanted, timelineHasClip;
    };
    for (const auto& c : { Case { 0, true, true, true }, Case { 1, true, false, true }, Case { 2, false, false, false } })
    {
        workspace.setModeModel (modeWith (c.emptyLevel));
        workspace.setTimelineModel (oneClip());
        // A lane is selected at every level, so at levels 1 and 2 it is the mode that keeps the
        // inspector away, not a missing selection.
        viewState.selectLane (bq_ui::LaneId::spots);
        // A length of 20.0 means the clip's own model is shown; at level 2 the placeholder takes
        // its place although a clip was set.
        EXPECT_EQ (workspace.getShownModel()->lengthSeconds == 20.0, c.clipShown) << "level " << c.emptyLevel;
        EXPECT_EQ (workspace.isInspectorWanted(), c.inspectorWanted) << "level " << c.emptyLevel;
        EXPECT_EQ (workspace.getTimeline().getModel().timeRange().getLength() > 0.0, c.timelineHasClip) << "level " << c.emptyLevel;
        // The view state is shared by all rounds of the loop, so the selection must not carry over
        // into the next level.
        viewState.clearSelection();
    }
}

TEST_F (WorkspaceTest, theSameStateTwiceRefreshesNothing)
{
    open();
    // Two counters are watched: rebuilds, which follow the mode and timeline models, and display
    // updates, which are enough for progress and tempo. Both are compared with their value before
    // the call, so what setup adds does not matter.
    const int rebuilds = workspace.getRebuildCount();
    workspace.setModeModel (modeWith (0));
    EXPECT_EQ (workspace.getRebuildCount(), rebuilds) << "the same mode model";

    bq2::editor::AnalysisBoxState running;
    running.kind = bq2::editor::AnalysisBoxState::kindRunning;
    running.running = true;
    running.title = "Analysing";
    const int displays = workspace.getDisplayUpdateCount();
    workspace.setAnalysisState (running);
    EXPECT_EQ (workspace.getDisplayUpdateCount(), displays + 1) << "the progress shows while it runs";
    EXPECT_TRUE (workspace.getTimeline().getModel().showProgress);
    workspace.setAnalysisState (running);
    // No tempo has been set so far, so clearing it changes nothing and the count stays.
    workspace.setTempo (std::nullopt);
    EXPECT_EQ (workspace.getDisplayUpdateCount(), displays + 1);

    workspace.setTempo (bq2::editor::Tempo { 100.0, 3, 4 });
    workspace.setTempo (bq2::editor::Tempo { 100.0, 3, 4 });
    // One update for the progress and one for the first of the two equal tempos.
    EXPECT_EQ (workspace.getDisplayUpdateCount(), displays + 2);
    // Neither the progress nor the tempo may cause a rebuild.
    EXPECT_EQ (workspace.getRebuildCount(), rebuilds);
}

// computeRevealRange takes the span, the visible range, the whole timeline and a cap on the edge
// margin. No visible range means the whole timeline is shown, and then there is nothing to reveal.
TEST (RevealRange, bringsASpanIntoViewOnlyWhenItIsNearTheEdges)
{
    using R = juce::Range<double>;
    struct Case
    {
        const char* what;
        R span;
        std::optional<R> view;
        R full;
        double cap;
        std::optional<R> expected;
    };
    // The margin at each edge is the smaller of the cap and a quarter of the view. For the view 4
    // to 8 a quarter is 1.0: with a cap of 0.4, a span from 4.5 lies inside 4.4 and stays; with a
    // cap of 2.0 the margin is 1.0, 4.5 falls short of 5.0, and the view centres on 4.55, giving
    // 2.55 to 6.55. The result keeps the view's length and is shifted into the timeline, unless
    // the view is longer than the timeline.
    const Case cases[] = {
        { "whole timeline visible", { 15.0, 15.1 }, std::nullopt, { 0, 20 }, 1.0, std::nullopt },
        { "well inside the view", { 5.0, 5.1 }, R { 4, 8 }, { 0, 20 }, 1.0, std::nullopt },
        { "beyond the view: centred", { 15.0, 15.2 }, R { 0, 4 }, { 0, 20 }, 1.0, R { 13.1, 17.1 } },
        { "inside the cap but outside a quarter", { 4.5, 4.6 }, R { 4, 8 }, { 0, 20 }, 0.4, std::nullopt },
        { "inside a quarter but within the cap", { 4.5, 4.6 }, R { 4, 8 }, { 0, 20 }, 2.0, R { 2.55, 6.55 } },
        { "held at the timeline's start", { 0.1, 0.2 }, R { 8, 12 }, { 0, 20 }, 1.0, R { 0, 4 } },
        { "held at the timeline's end", { 19.8, 19.9 }, R { 8, 12 }, { 0, 20 }, 1.0, R { 16, 20 } },
        { "a view wider than the timeline stays centred", { 1.0, 1.2 }, R { 10, 40 }, { 0, 20 }, 1.0, R { -13.9, 16.1 } },
        { "an empty view", { 1.0, 1.2 }, R { 3, 3 }, { 0, 20 }, 1.0, std::nullopt },
    };
    for (const auto& c : cases)
    {
        const auto got = bq2::editor::computeRevealRange (c.span, c.view, c.full, c.cap);
        // Asserted first, because the comparison below reads the expected range whenever a result
        // exists.
        ASSERT_EQ (got.has_value(), c.expected.has_value()) << c.what;
        if (got)
        {
            EXPECT_NEAR (got->getStart(), c.expected->getStart(), 1e-9) << c.what;
            EXPECT_NEAR (got->getEnd(), c.expected->getEnd(), 1e-9) << c.what;
        }
    }
}

TEST_F (WorkspaceTest, aKeyboardSelectionGlidesToTheSpotAndATimelineSelectionDoesNot)
{
    open();
    workspace.setBounds (0, 0, 1280, 780);
    workspace.selectLane ((int) bq_ui::LaneId::spots);
    // No zoom has been set, so every spot is already in view.
    workspace.selectSpot (0, { bq_ui::SpotKind::Breath, 6.0 }, false);
    EXPECT_FALSE (workspace.getViewGlide().isGliding()) << "the whole timeline is visible";

    viewState.setZoom (juce::Range<double> (0.0, 4.0));
    workspace.selectSpot (0, { bq_ui::SpotKind::Breath, 15.0 }, false);
    EXPECT_FALSE (workspace.getViewGlide().isGliding()) << "a click on the timeline never moves the view";
    EXPECT_EQ (viewState.getZoom(), juce::Range<double> (0.0, 4.0));

    // Puts the selection back on the first breath, which makes the one at 6.0 the next spot and
    // places it outside the view of 0 to 4.
    workspace.selectSpot (0, { bq_ui::SpotKind::Breath, 1.0 }, false);
    // Checks the key mapping on its own first, so a failure here is not mistaken for a fault in
    // the glide.
    ASSERT_EQ (bq2::shortcuts::findCommand (Key { KeyKind::right }, viewState,
                                            { workspace.getTimelineModel().clips[0].viewModel->spotRefsOfLane (4) })
                   .action,
               bq2::shortcuts::Action::nextSpot);
    EXPECT_TRUE (press (Key { KeyKind::right }));
    ASSERT_EQ (viewState.getSelectedSpots(), std::vector<bq_ui::SpotRef> ({ { bq_ui::SpotKind::Breath, 6.0 } }));
    // The target is read in place of the zoom, because the glide may not have moved yet. The
    // breath spans 6.0 to 6.1, so its centre is 6.05 and a view of 4 s starts at 4.05.
    const auto target = workspace.getViewGlide().getTarget();
    ASSERT_TRUE (target.has_value()) << "the next spot is off screen";
    EXPECT_NEAR (target->getStart(), 6.05 - 2.0, 1e-9);
    EXPECT_NEAR (target->getLength(), 4.0, 1e-9);
}

TEST_F (WorkspaceTest, theTimelineGetsWhatEachFixDoesAndTheLevelOffsets)
{
    // The hovered-lane and gain-change views work from these; without them a hover shows nothing.
    // The timeline draws from the editor's own view model, not from a copy of it.
    auto vm = bq_ui::buildPlaceholderModel();
    vm.lengthSeconds = 20.0;
    bq_ui::FixCurve tone;
    tone.kind = bq_ui::FixKind::tone;
    tone.style = bq_ui::FixCurveStyle::bands;
    tone.bands.push_back ({ 2.0, 3.5, 6.0f, 0.01f, 0.01f });
    vm.fixCurves.push_back (tone);
    vm.chunkSpans.push_back ({ 0.0, 20.0, bq_ui::ChunkStatus::analysed, -4.0f });
    auto model = oneClip();
    // Replaces the model that oneClip() built. The pointer is kept because the check below wants
    // the very same object in the timeline, not an equal copy.
    const auto shared = bq_ui::makeSharedViewModel (std::move (vm));
    model.clips[0].viewModel = shared;
    // Noise reduction belongs to the clip and not to the view model, so sharing the view model
    // does not carry it over; it is checked separately at the end.
    model.clips[0].noiseReduction = { { 0.0, 0.5, { -3.0f, -6.0f } } };
    open (model);

    const auto& shown = workspace.getTimeline().getModel();
    ASSERT_EQ (shown.clips.size(), 1u);
    EXPECT_EQ (shown.clips[0].viewModel, shared);
    const auto& view = *shown.clips[0].viewModel;
    const auto* fix = view.findFixCurve (bq_ui::FixKind::tone);
    ASSERT_NE (fix, nullptr);
    EXPECT_EQ (fix->style, bq_ui::FixCurveStyle::bands);
    ASSERT_EQ (fix->bands.size(), 1u);
    EXPECT_EQ (fix->bands[0].gainDb, 6.0f);
    ASSERT_EQ (view.chunkSpans.size(), 1u);
    EXPECT_EQ (view.chunkSpans[0].levelOffsetDb, -4.0f);
    EXPECT_FALSE (shown.clips[0].noiseReduction.empty());
}

TEST_F (WorkspaceTest, theInspectorStepsThroughTheSpotsOfEveryRecording)
{
    // Two recordings side by side: "voice" (breaths at 1 and 6 s) and "take" from 20 s on
    // (breaths at 2 and 8 s of its own time). The spot pane's steps run across both in timeline order.
    auto model = oneClip ({ 1.0, 6.0 });
    auto second = oneClip ({ 2.0, 8.0 }).clips[0];
    // The clip moves to 20 s while its breaths keep their own source times, so 2 and 8 lie at 22
    // and 28 on the timeline. A spot ref holds source time, which is why the clip id has to be
    // checked along with it.
    second.start = 20.0;
    second.end = 40.0;
    second.sourceId = "take";
    model.clips.push_back (second);
    open (model);
    workspace.selectLane ((int) bq_ui::LaneId::spots);
    // Starts at the last breath of the first recording, so the very next step has to cross into
    // the second.
    workspace.selectSpot (0, { bq_ui::SpotKind::Breath, 6.0 }, false);
    ASSERT_EQ (viewState.getClipId(), "voice");
    EXPECT_EQ (workspace.getTimeline().getLaneTotals().size(), bq_ui::getLaneInfos().size())
        << "the lane headers sum over both recordings";

    auto& spotPane = workspace.getInspector().getSpotPane();
    spotPane.stepSpot (1);
    EXPECT_EQ (viewState.getSelectedSpots(), std::vector<bq_ui::SpotRef> ({ { bq_ui::SpotKind::Breath, 2.0 } }));
    EXPECT_EQ (viewState.getClipId(), "take");
    spotPane.stepSpot (1);
    EXPECT_EQ (viewState.getSelectedSpots(), std::vector<bq_ui::SpotRef> ({ { bq_ui::SpotKind::Breath, 8.0 } }));
    spotPane.stepSpot (1);
    EXPECT_EQ (viewState.getSelectedSpots(), std::vector<bq_ui::SpotRef> ({ { bq_ui::SpotKind::Breath, 8.0 } })) << "nothing after the last";
    // The first step goes back to 2.0 in "take", the second across the boundary to 6.0 in "voice".
    spotPane.stepSpot (-1);
    spotPane.stepSpot (-1);
    EXPECT_EQ (viewState.getSelectedSpots(), std::vector<bq_ui::SpotRef> ({ { bq_ui::SpotKind::Breath, 6.0 } }));
    EXPECT_EQ (viewState.getClipId(), "voice");

    // one recording: no summaries, the pane steps through the clip's own lane
    open (oneClip ({ 1.0, 6.0 }));
    // Totals exist only when there are several recordings to sum over, so going back to one must
    // clear them.
    EXPECT_TRUE (workspace.getTimeline().getLaneTotals().empty());
    workspace.selectSpot (0, { bq_ui::SpotKind::Breath, 1.0 }, false);
    spotPane.stepSpot (1);
    EXPECT_EQ (viewState.getSelectedSpots(), std::vector<bq_ui::SpotRef> ({ { bq_ui::SpotKind::Breath, 6.0 } }));
    EXPECT_EQ (viewState.getClipId(), "voice");
}

TEST_F (WorkspaceTest, deleteRemovesTheSelectedSpotAndSelectsItsNeighbour)
{
    open();
    // The workspace starts without an edit interface, so it has to be given one before a delete
    // can have an effect.
    workspace.setSpotIntents (&spotIntents);
    workspace.selectLane ((int) bq_ui::LaneId::spots);
    workspace.selectSpot (0, { bq_ui::SpotKind::Breath, 6.0 }, false);

    EXPECT_TRUE (press (Key { KeyKind::del }));
    ASSERT_EQ (spotIntents.removed.size(), 1u);
    EXPECT_EQ (spotIntents.removed[0].first, "voice");
    EXPECT_EQ (spotIntents.removed[0].second, std::vector<bq_ui::SpotRef> ({ { bq_ui::SpotKind::Breath, 6.0 } }));
    // The fake leaves the model as it is, so the breath at 6.0 is still in the lane at this point;
    // the new selection comes from the order of the spots, not from a refreshed model.
    EXPECT_EQ (viewState.getSelectedSpots(), std::vector<bq_ui::SpotRef> ({ { bq_ui::SpotKind::Breath, 1.0 } }))
        << "the spot before the removed one is selected";

    // The breath at 1.0 is still selected, and that alone makes backspace a spot key. If it were
    // passed on without an edit interface, it could trigger some other delete.
    workspace.setSpotIntents (nullptr);
    EXPECT_TRUE (press (Key { KeyKind::backspace })) << "a spot key is taken even when nobody can act on it";
    EXPECT_TRUE (keyTarget.commands.empty()) << "and it never reaches the editor or the host";
    viewState.clearSpots();
    EXPECT_FALSE (press (Key { KeyKind::backspace })) << "without selected spots it goes on";
}

TEST_F (WorkspaceTest, aBlockedModeIgnoresNavigationButNotTheEditorsCommands)
{
    open();
    // The clip stays visible at this level, so it is the mode and not a missing lane that makes
    // the down key fail.
    workspace.setModeModel (modeWith (1));
    EXPECT_FALSE (press (Key { KeyKind::down }));
    EXPECT_FALSE (viewState.getSelectedLane().has_value());
    // With the last flag set, 'z' resolves to undo. Such commands go to the key target and are not
    // held back by the mode.
    EXPECT_TRUE (press (Key { KeyKind::character, 'z', false, false, true }));
    EXPECT_EQ (keyTarget.commands, std::vector<bq2::shortcuts::Action> ({ bq2::shortcuts::Action::undo }));

    workspace.setModeModel (modeWith (0));
    // The same key works again once the mode is back to normal, so the block leaves nothing
    // behind.
    EXPECT_TRUE (press (Key { KeyKind::down }));
    EXPECT_TRUE (viewState.getSelectedLane().has_value());
}

TEST_F (WorkspaceTest, dismissingATipMarksItSeenOnceAndSavesTheSettings)
{
    open();
    auto& tip = workspace.getTipCard();
    ASSERT_NE (tip.onDismiss, nullptr);
    tip.onDismiss ((int) bq_ui::FixKind::breaths);
    tip.onDismiss ((int) bq_ui::FixKind::breaths);
    // Each dismissal saves the settings, but the second must not add the tip to the list again.
    ASSERT_EQ (saved.size(), 2u);
    EXPECT_EQ (saved.back().tipsSeen, std::vector<bq_ui::FixKind> ({ bq_ui::FixKind::breaths }));
    EXPECT_EQ (workspace.getSettings().tipsSeen, saved.back().tipsSeen);
}

TEST_F (WorkspaceTest, bypassAndTheHearFlagStayMirroredWithoutALoop)
{
    open();
    auto& bypass = workspace.getTopBarFill().getRow().bypass;
    std::vector<bool> sent;
    // Counts what leaves the switch. The switch and the view state mirror each other, so a change
    // echoed back would appear here as an extra entry.
    bypass.onBypassChanged = [&] (bool on) { sent.push_back (on); };

    // Hearing the input, with the output flag at 0, is the same as bypass on. Setting the flag
    // moves the switch, which reports the change once.
    viewState.setShowOutput (0);
    EXPECT_TRUE (bypass.isBypassed());
    EXPECT_EQ (sent, std::vector<bool> ({ true })) << "the model hears of the change once";
    // The same value again is no change, so nothing is sent.
    viewState.setShowOutput (0);
    EXPECT_EQ (sent.size(), 1u);

    // Now the change starts at the switch: the flag follows to 1, and its own notification must
    // not set the switch a second time.
    bypass.getButton().onClick();
    EXPECT_FALSE (bypass.isBypassed());
    EXPECT_EQ (viewState.getShowOutput(), 1) << "the switch moves the hear flag";
    EXPECT_EQ (sent, std::vector<bool> ({ true, false })) << "the click's own change, not sent again by the mirror";
}

TEST_F (WorkspaceTest, hearingALaneAgainTurnsListeningOffAndAnotherLaneSwitchesInOneStep)
{
    open();
    workspace.hearLane ((int) bq_ui::LaneId::pauses);
    // The pauses lane is heard through the target named "Gate", so the lane and the request carry
    // different names.
    EXPECT_EQ (intents.listenTargets, juce::StringArray ("Gate"));
    ASSERT_TRUE (viewState.getHearOnly().has_value());
    EXPECT_EQ (viewState.getHearOnly()->lane, bq_ui::LaneId::pauses);

    workspace.hearLane ((int) bq_ui::LaneId::level);
    // The new target directly follows the old one, with no switch-off in between; otherwise this
    // list would have three entries.
    EXPECT_EQ (intents.listenTargets, juce::StringArray ("Gate", "Level"));
    EXPECT_EQ (intents.transactions, juce::StringArray ("Hear Only", "Hear Only")) << "one undoable step per switch";

    workspace.hearLane ((int) bq_ui::LaneId::level);
    // The third request ends listening, and the hear-only choice in the view state goes with it.
    EXPECT_EQ (intents.listenTargets[2], "");
    EXPECT_FALSE (viewState.getHearOnly().has_value());

    // The spots lane hears its kinds and offers the choice next to its hear button.
    workspace.setBounds (0, 0, 1280, 780);
    workspace.hearLane ((int) bq_ui::LaneId::spots);
    // The kinds of the spots lane are sent together as a single target, not as one request each.
    EXPECT_EQ (intents.listenTargets[3], "BreathsSibilantsPops");
    EXPECT_TRUE (workspace.getSpotsHearPopover().isOpen());
    workspace.hearLane ((int) bq_ui::LaneId::spots);
    EXPECT_EQ (intents.listenTargets[4], "");
    EXPECT_FALSE (workspace.getSpotsHearPopover().isOpen()) << "hearing them again stops and closes the choice";
}

TEST_F (WorkspaceTest, escapeClosesThePanelThenTheSpotsThenTheLane)
{
    open();
    workspace.setBounds (0, 0, 1280, 780);
    workspace.selectLane ((int) bq_ui::LaneId::spots);
    // Sets up all three layers that Escape takes away one at a time: a selected lane, a selected
    // spot and, with the next call, an open panel.
    workspace.selectSpot (0, { bq_ui::SpotKind::Breath, 6.0 }, false);
    workspace.toggleViewSettings (*workspace.getTimeline().getZoomRow());
    ASSERT_TRUE (workspace.getViewSettingsPopover().isOpen());
    EXPECT_TRUE (workspace.isBusy()) << "the timeline waits while a panel is open";

    const Key escape { KeyKind::escape };
    EXPECT_TRUE (press (escape));
    EXPECT_FALSE (workspace.getViewSettingsPopover().isOpen());
    // The first press closes only the panel; the spot must still be selected.
    EXPECT_EQ (viewState.getSelectedSpots().size(), 1u);
    EXPECT_TRUE (press (escape));
    EXPECT_TRUE (viewState.getSelectedSpots().empty());
    // The second press clears the spots but keeps their lane, which the third press then clears.
    EXPECT_TRUE (viewState.getSelectedLane().has_value());
    EXPECT_TRUE (press (escape));
    EXPECT_FALSE (viewState.getSelectedLane().has_value());
}

TEST_F (WorkspaceTest, theEditorsKeysReachTheirTargets)
{
    std::vector<bool> follows;
    int toggles = 0;
    Workspace::Hooks h;
    h.saveFollowPlayhead = [&] (bool f) { follows.push_back (f); };
    // Hooks are handed over in the constructor, so catching the follow flag takes a second
    // workspace. It works on the same view state as the fixture's workspace.
    Workspace own (viewState, intents, bq_ui::ViewSettings {}, std::move (h));
    // The other playback callbacks stay unset here, so both presses of Space below must manage
    // with the toggle alone.
    own.playAround.togglePlayback = [&]
    {
        ++toggles;
        return true;
    };
    own.setModeModel (modeWith (0));
    own.setTimelineModel (oneClip());

    // Compared with the value before the key, so the test does not depend on the default.
    const bool before = viewState.getFollowPlayhead();
    EXPECT_TRUE (own.handleKey (Key { KeyKind::character, 'f' }, {}, keyTarget));
    EXPECT_EQ (viewState.getFollowPlayhead(), ! before);
    EXPECT_EQ (follows, std::vector<bool> ({ ! before })) << "the flip is saved";

    EXPECT_TRUE (own.handleKey (Key { KeyKind::space }, {}, keyTarget));
    EXPECT_TRUE (own.handleKey (Key { KeyKind::space, 0, false, true }, {}, keyTarget)) << "Shift+Space without spots";
    // Without selected spots there is nothing to play around, so Shift+Space acts as plain Space
    // and toggles too.
    EXPECT_EQ (toggles, 2);
    // The follow and playback keys are handled in the workspace and must not reach the key target
    // as well.
    EXPECT_TRUE (keyTarget.commands.empty());

    // With a spot selected, Shift+Space plays its surroundings and then stops again.
    std::vector<double> seeks;
    // Set only now, because the part from here on needs to see where playback starts.
    own.playAround.setPosition = [&] (double t) { seeks.push_back (t); };
    own.selectLane ((int) bq_ui::LaneId::spots);
    own.selectSpot (0, { bq_ui::SpotKind::Breath, 6.0 }, false);
    EXPECT_TRUE (own.handleKey (Key { KeyKind::space, 0, false, true }, {}, keyTarget));
    EXPECT_TRUE (own.playAround.isActive());
    ASSERT_FALSE (seeks.empty());
    // The breath starts at 6.0, so the first seek goes to 5.6.
    EXPECT_NEAR (seeks.front(), 6.0 - 0.4, 1e-9) << "from 0.4 s before the spot";
    EXPECT_TRUE (own.handleKey (Key { KeyKind::space, 0, false, true }, {}, keyTarget));
    EXPECT_FALSE (own.playAround.isActive()) << "pressed again it stops";
}

TEST_F (WorkspaceTest, theRecordingBannerFollowsTheTransferRecordingAndStopsIt)
{
    open();
    workspace.setBounds (0, 0, 1280, 780);
    auto& transfer = workspace.getTopBarFill().getRow().transferSelect;
    std::vector<bq_ui::TransferAction> actions;
    // The banner's stop button is expected to go through this callback, the same way as a stop
    // from the transfer control itself.
    transfer.onTransferAction = [&] (bq_ui::TransferAction a) { actions.push_back (a); };
    auto& banner = workspace.getRecordingBanner();
    EXPECT_FALSE (banner.isVisible());

    transfer.setRecording (true);
    EXPECT_TRUE (banner.isVisible());
    // The banner is placed by the timeline's layout, so it has to match the voice row in position
    // and width; its height is capped at 34.
    const auto voice = workspace.getTimeline().getLayout().voiceTrack;
    EXPECT_EQ (banner.getBounds().getTopLeft(), voice.getTopLeft()) << "over the voice row of the timeline";
    EXPECT_EQ (banner.getWidth(), voice.getWidth());
    EXPECT_LE (banner.getHeight(), 34);

    // A null function would throw when called, so the test ends here if none is set.
    ASSERT_NE (banner.onStop, nullptr);
    banner.onStop();
    EXPECT_EQ (actions, std::vector<bq_ui::TransferAction> ({ bq_ui::TransferAction::stopRecording }));
}

TEST (OnTopChild, findsADialogOverTheEditorButNotHandlesTooltipsOrItsOwnParents)
{
    juce::Component window, editor, inner, dialog, hidden;
    juce::TooltipWindow tooltip;
    juce::ComponentBoundsConstrainer constrainer;
    // Keeps a pointer to the constrainer, which is therefore declared first and destroyed last.
    juce::ResizableCornerComponent resizer (&window, &constrainer);
    window.addAndMakeVisible (editor);
    editor.addAndMakeVisible (inner);
    // All three are flagged as always on top, so the flag alone cannot explain why they are passed
    // over.
    for (auto* c : std::initializer_list<juce::Component*> { &tooltip, &resizer, &hidden })
    {
        c->setAlwaysOnTop (true);
        // Adds the child without showing it. The tooltip and the resizer are shown right after, so
        // they are skipped for their type, while the third is skipped because it stays invisible.
        window.addChildComponent (c);
    }
    tooltip.setVisible (true);
    resizer.setVisible (true);
    editor.setAlwaysOnTop (true); // the start's own parent never counts
    EXPECT_EQ (bq2::editor::findOnTopChild (inner), nullptr) << "hidden, tooltip, resizer and parents do not count";

    dialog.setAlwaysOnTop (true);
    // The dialog is a sibling of the editor, not of the component the search starts from, so the
    // search has to look beyond the direct parent.
    window.addAndMakeVisible (dialog);
    EXPECT_EQ (bq2::editor::findOnTopChild (inner), &dialog);
    // Only the flag changes; the dialog stays visible and in the window.
    dialog.setAlwaysOnTop (false);
    EXPECT_FALSE (bq2::editor::hasOnTopChild (inner)) << "a child that is not on top is part of the window";
}
