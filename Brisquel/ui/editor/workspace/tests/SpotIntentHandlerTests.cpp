/*
 * Checks how spot edits travel from the timeline and the keyboard to the edit interface and back
 * into the selection. Steps go through apply() and key commands through performCommand(); both
 * call the recording intents, and the spots those return become the new selection in ViewState.
 * The model supplies the clip id that goes with each edit. Two further groups cover which keys
 * count as spot editing and how selected spots map from source time to timeline time.
 */
#include <Brisquel/ui/editor/workspace/SelectedSpans.h>
#include <Brisquel/ui/editor/workspace/SpotIntentHandler.h>

#include <gtest/gtest.h>

using bq2::editor::SpotCommand;
using bq2::editor::SpotStep;
using bq_ui::SpotKind;
using bq_ui::SpotRef;

namespace
{
/** Records every call; add, move, resize and set-range answer with what the test sets. */
struct RecordingIntents : bq_ui::SpotIntents
{
    juce::StringArray calls;
    // Left empty, it stands for a refused add.
    std::optional<SpotRef> addAnswer;
    std::vector<SpotRef> resizeAnswer;
    double lastStartMove = 0.0, lastEndMove = 0.0;

    void beginEdit (const juce::String& clip) override { calls.add ("begin " + clip); }
    void endEdit() override { calls.add ("end"); }
    std::optional<SpotRef> addSpot (const juce::String& clip, SpotKind, double t) override
    {
        calls.add ("add " + clip + " " + juce::String (t));
        return addAnswer;
    }
    std::vector<SpotRef> moveSpots (const juce::String&, const std::vector<SpotRef>& s, double) override
    {
        calls.add ("move");
        // Hands the spots back unchanged, so after a move the selection should equal the spots
        // that were passed in.
        return s;
    }
    std::vector<SpotRef> resizeSpots (const juce::String&, const std::vector<SpotRef>&, double a, double b) override
    {
        calls.add ("resize");
        lastStartMove = a;
        lastEndMove = b;
        // Empty unless a test fills it; the length test looks only at the recorded end moves, not
        // at the selection.
        return resizeAnswer;
    }
    std::optional<SpotRef> setSpotRange (const juce::String&, const SpotRef& s, juce::Range<double>) override
    {
        calls.add ("range");
        return s;
    }
    void removeSpots (const juce::String& clip, const std::vector<SpotRef>& s) override
    {
        calls.add ("remove " + clip + " " + juce::String (static_cast<int> (s.size())));
    }
    void changeValueDb (const juce::String&, const std::vector<SpotRef>&, float db) override { calls.add ("value " + juce::String (db)); }
    void setValueDb (const juce::String&, const SpotRef&, float) override {}
    void useSuggestedValue (const juce::String&, const std::vector<SpotRef>&) override { calls.add ("suggested"); }
    void setLeftAlone (const juce::String&, const std::vector<SpotRef>&, bool) override {}
};

struct CountingListener : bq_ui::ViewState::Listener
{
    int changes = 0;
    void viewStateChanged (const bq_ui::ViewState&) override { ++changes; }
};

const int spotsLane = static_cast<int> (bq_ui::LaneId::spots);
// These refs are not in the clip built below, whose breaths start at 6, 7 and 14.5. The handler
// tests therefore show that steps and commands work on the refs they are given, without looking
// them up in the model.
const SpotRef a { SpotKind::Breath, 1.0 }, b { SpotKind::Breath, 2.0 }, c { SpotKind::Breath, 3.0 };

/** One clip "take" over 0..10 s of timeline that shows source seconds 5..15, with three
    breaths at source 6, 7 and 14.5 (to 14.9). */
bq_ui::TimelineModel oneClip()
{
    auto viewModel = std::make_shared<bq_ui::ViewModel>();
    bq_ui::LaneModel lane;
    lane.id = spotsLane;
    for (double s : { 6.0, 7.0, 14.5 })
    {
        bq_ui::SpotModel spot;
        spot.ref = { SpotKind::Breath, s };
        spot.start = s;
        spot.end = s + 0.4;
        lane.spots.push_back (spot);
    }
    viewModel->lanes.push_back (lane);

    bq_ui::TimelineModel model;
    bq_ui::timeline::Clip clip;
    clip.start = 0.0;
    clip.end = 10.0;
    // A source time maps to the timeline as source - 5.0 + 0.0, so the breath at 6.0 appears at
    // 1.0 and the one at 14.5 ends at 9.9, just inside the clip's end at 10.0.
    clip.sourceOffset = 5.0;
    clip.sourceId = "take";
    clip.viewModel = viewModel;
    model.clips.push_back (clip);
    return model;
}

struct HandlerFixture : ::testing::Test
{
    // Declared before the handler, which is constructed from it.
    bq_ui::ViewState state;
    RecordingIntents intents;
    bq2::editor::SpotIntentHandler handler { state };
    bq_ui::TimelineModel model = oneClip();
    CountingListener listener;

    void SetUp() override
    {
        handler.setIntents (&intents);
        state.addListener (&listener);
    }
    // The listener is declared after the state and so is destroyed before it; it has to be
    // unregistered while both still exist.
    void TearDown() override { state.removeListener (&listener); }
};

TEST_F (HandlerFixture, selectStepsOpenTheLaneOrSelectOnlyWhatChanged)
{
    // The type stays at its default, which selects. With a lane and no spots, the step opens the
    // lane and leaves the spot selection empty.
    SpotStep open;
    open.lane = spotsLane;
    handler.apply ({ open }, model);
    EXPECT_EQ (state.getSelectedLane(), bq_ui::LaneId::spots);
    EXPECT_TRUE (state.getSelectedSpots().empty());

    SpotStep pick;
    pick.spots = { a, b };
    handler.apply ({ pick }, model);
    // The step names no clip; the id comes from the model.
    EXPECT_EQ (state.getClipId(), "take");
    const int changes = listener.changes;
    // Spot times that differ by 5e-7 s count as the same spot. The selection is therefore
    // unchanged and no listener is called, which spares a redraw for a rounding difference.
    pick.spots = { a, SpotRef { SpotKind::Breath, 2.0 + 5e-7 } };
    handler.apply ({ pick }, model);
    EXPECT_EQ (listener.changes, changes) << "the same spots again notify nobody";
}

TEST_F (HandlerFixture, editStepsReachTheIntentsAndSelectWhatTheyReturn)
{
    SpotStep add;
    add.type = SpotStep::add;
    add.time = 4.0;
    handler.apply ({ add }, model);
    // The intents still received the call; the empty answer is what keeps the selection empty.
    EXPECT_TRUE (state.getSelectedSpots().empty()) << "a refused add selects nothing";

    intents.addAnswer = c;
    handler.apply ({ add }, model);
    EXPECT_EQ (state.getSelectedSpots(), std::vector<SpotRef> { c });

    SpotStep begin, move, range, noRange, end;
    begin.type = SpotStep::beginEdit;
    begin.spots = { a };
    move.type = SpotStep::move;
    move.spots = { a };
    range.type = SpotStep::setRange;
    range.spots = { a };
    // Has no spots, so there is nothing to set a range on and the step is skipped: five steps go
    // in and four calls come out.
    noRange.type = SpotStep::setRange;
    end.type = SpotStep::endEdit;
    intents.calls.clear();
    handler.apply ({ begin, move, range, noRange, end }, model);
    // The steps run in the order given, which keeps the move and the range inside the begin and
    // end of one edit.
    EXPECT_EQ (intents.calls, juce::StringArray ({ "begin take", "move", "range", "end" }));
    EXPECT_EQ (state.getSelectedSpots(), std::vector<SpotRef> { a });

    handler.setIntents (nullptr);
    handler.apply ({ add, move }, model);
    // Still the four calls from before: without intents, add and move are dropped and do not
    // crash.
    EXPECT_EQ (intents.calls.size(), 4);
}

TEST_F (HandlerFixture, removingSelectsTheNeighbourBeforeOrClears)
{
    state.setSelectedSpots ({ b }, "take");
    SpotCommand remove;
    remove.type = SpotCommand::remove;
    remove.spots = { b };
    // The last argument lists the lane's spots in order, and the neighbour is looked up there.
    // Removing b from a, b, c selects a.
    EXPECT_TRUE (handler.performCommand (remove, 0.01, { 0.0, 0.0 }, { a, b, c }));
    EXPECT_EQ (state.getSelectedSpots(), std::vector<SpotRef> { a });
    EXPECT_EQ (intents.calls.joinIntoString (";"), "remove take 1");

    remove.spots = { a };
    // The removed spot is the only one in the list, so no neighbour is left and the selection is
    // cleared.
    handler.performCommand (remove, 0.01, { 0.0, 0.0 }, { a });
    EXPECT_TRUE (state.getSelectedSpots().empty());
}

TEST_F (HandlerFixture, lengthKeysMoveOneEndByEightPixelsWithinTheRoom)
{
    struct Case
    {
        bool direction, longer;
        std::pair<double, double> room;
        double startMove, endMove;
        bool resized;
    };
    // One press moves an end by 8 pixels, here 8 * 0.01 s = 0.08 s. Making a spot longer is
    // limited by the room on that side: with 0.03 s left, the end moves by 0.03. Making it shorter
    // needs no room, so the last two cases move the full 0.08 with a room of zero. A positive
    // start move shortens the spot, a negative one lengthens it.
    const Case cases[] = {
        { true, true, { 1.0, 1.0 }, 0.0, 0.08, true },   // Alt+Right: longer at the end
        { true, true, { 1.0, 0.03 }, 0.0, 0.03, true },  // limited by the room after
        { true, true, { 1.0, 0.0 }, 0.0, 0.0, false },   // no room at the clip's end
        { false, true, { 0.05, 1.0 }, -0.05, 0.0, true }, // Alt+Left: longer at the start
        { true, false, { 0.0, 0.0 }, 0.0, -0.08, true },  // Shift+Alt+Left: shorter at the end
        { false, false, { 0.0, 0.0 }, 0.08, 0.0, true },  // Shift+Alt+Right: shorter at the start
    };
    for (const auto& c : cases)
    {
        intents.calls.clear();
        SpotCommand length;
        length.type = SpotCommand::changeLength;
        length.direction = c.direction;
        length.longer = c.longer;
        length.spots = { a };
        // The command counts as handled even when there is no room and no resize is sent, so the
        // result alone does not tell whether anything changed.
        EXPECT_TRUE (handler.performCommand (length, 0.01, c.room, {}));
        EXPECT_EQ (intents.calls.contains ("resize"), c.resized);
        // Without a resize the last moves still hold the values of an earlier case, so they are
        // compared only after a call.
        if (c.resized)
        {
            EXPECT_NEAR (intents.lastStartMove, c.startMove, 1e-12);
            EXPECT_NEAR (intents.lastEndMove, c.endMove, 1e-12);
        }
    }

    SpotCommand other;
    // A type the handler does not know is reported as not handled.
    other.type = 7;
    EXPECT_FALSE (handler.performCommand (other, 0.01, {}, {}));
    handler.setIntents (nullptr);
    SpotCommand value;
    value.spots = { a };
    EXPECT_TRUE (handler.performCommand (value, 0.01, {}, {})) << "handled even without the edit interface";
}

TEST (SpotEditingKeys, needNoCtrlAndShiftOnlyWithAlt)
{
    using juce::KeyPress;
    using juce::ModifierKeys;
    struct Case
    {
        int code, mods;
        bool editing;
    };
    // Each key is paired with the modifiers that change the answer: the command modifier rules out
    // backspace, Shift alone rules out the left arrow but Shift with Alt does not, and the up
    // arrow counts only with Alt.
    const Case cases[] = {
        { KeyPress::backspaceKey, 0, true },
        { KeyPress::deleteKey, 0, true },
        { KeyPress::backspaceKey, ModifierKeys::commandModifier, false },
        { KeyPress::leftKey, 0, true },
        { KeyPress::leftKey, ModifierKeys::shiftModifier, false },
        { KeyPress::leftKey, ModifierKeys::shiftModifier | ModifierKeys::altModifier, true },
        { KeyPress::upKey, 0, false },
        { KeyPress::upKey, ModifierKeys::altModifier, true },
        { 'a', 0, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bq2::editor::isSpotEditingKey (KeyPress (c.code, ModifierKeys (c.mods), 0)), c.editing) << c.code << " " << c.mods;
}

TEST (SelectedSpans, placeSpotsOnTheTimelineAndMeasureTheRoomInTheirClip)
{
    const auto model = oneClip();
    bq_ui::ViewState state;
    EXPECT_TRUE (bq2::editor::selectedSpotSpans (model, state).empty());
    // With nothing selected there is no clip to measure in, so the room is the largest double and
    // limits nothing.
    EXPECT_EQ (bq2::editor::spotRoom (model, state).first, std::numeric_limits<double>::max());

    // Given in reverse order on purpose: the spans come back sorted by time. The refs carry only a
    // start, so the ends are read from the clip's lane: 6.0 to 6.4 becomes 1.0 to 1.4, and 7.0 to
    // 7.4 becomes 2.0 to 2.4.
    state.setSelectedSpots ({ { SpotKind::Breath, 7.0 }, { SpotKind::Breath, 6.0 } }, "take");
    const auto spans = bq2::editor::selectedSpotSpans (model, state);
    ASSERT_EQ (spans.size(), 2u);
    EXPECT_NEAR (spans[0].first, 1.0, 1e-9);
    EXPECT_NEAR (spans[1].second, 2.4, 1e-9);

    // Joins the selected spots into one span, from the first start to the last end, including the
    // gap between them.
    const auto span = bq2::editor::selectedSpotsSpan (model, state);
    ASSERT_TRUE (span);
    EXPECT_NEAR (span->first, 1.0, 1e-9);
    EXPECT_NEAR (span->second, 2.4, 1e-9);
    // The room reaches from the joined span to the clip's edges: 1.0 - 0.0 before and 10.0 - 2.4 =
    // 7.6 after. The unselected breath at 9.5 does not shorten it.
    const auto [before, after] = bq2::editor::spotRoom (model, state);
    EXPECT_NEAR (before, 1.0, 1e-9);
    EXPECT_NEAR (after, 7.6, 1e-9);

    // The breath ends at 14.9 - 5.0 = 9.9 on the timeline, which leaves 0.1 s.
    state.setSelectedSpots ({ { SpotKind::Breath, 14.5 } }, "take");
    EXPECT_NEAR (bq2::editor::spotRoom (model, state).second, 0.1, 1e-9) << "a spot near the clip's end";
}
} // namespace
