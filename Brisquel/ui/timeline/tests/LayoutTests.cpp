/*
 * Covers what lies between the layout of the timeline and the user's pointer: track rectangles,
 * spot shapes, hit tests, cursors, and the comparison that finds lanes which look different after
 * a model change. The hit tests build bare lanes and read them through one mapping of 100 px per
 * second, so a spot from 1 s to 2 s spans x 100 to 200. The change tests use complete view models
 * from the editor's builder instead.
 */
#include "BuiltViewModel.h"

#include <Brisquel/ui/timeline/layout/TimelineLayout.h>

#include <gtest/gtest.h>

#include <functional>

using namespace bq_ui;
using namespace bq_ui::timeline;

namespace
{
SpotModel spot (SpotKind kind, double start, double end, float valueDb = 0.0f, int state = 0)
{
    SpotModel s;
    s.ref = { kind, start };
    s.start = start;
    s.end = end;
    s.valueDb = valueDb;
    s.state = state;
    return s;
}

LaneModel spotLane (std::vector<SpotModel> spots)
{
    LaneModel lane;
    // The id of the spot lane; hit tests depend on it, since a strip lane with the same spots
    // gives no hits.
    lane.id = 4;
    lane.enabled = true;
    lane.spots = std::move (spots);
    return lane;
}

// 100 px per second from 0 s
const TimeMapping mapping { 0.0, 10.0, 1000.0 };
} // namespace

TEST (TimelineLayoutTest, lanesGiveWayToTheVoice)
{
    struct Case
    {
        int height, lanes, requested, laneHeight, voice;
    };
    // The ruler takes 26 px and the rest is shared: 500 px with eight lanes would leave the voice
    // 122 px at 44 each, so lanes shrink to 36 and the voice gets 186. Lanes stop at 24 px, also
    // when less is requested.
    for (auto c : { Case { 600, 6, 44, 44, 310 }, Case { 500, 6, 44, 44, 210 }, Case { 500, 8, 44, 36, 186 }, Case { 300, 6, 44, 24, 130 },
                    Case { 600, 6, 10, 24, 430 }, Case { 600, 0, 44, 0, 574 } })
    {
        SCOPED_TRACE (juce::String (c.height) + " px, " + juce::String (c.lanes) + " lanes");
        const auto layout = layoutTimeline ({ 0, 0, 1000, c.height }, c.lanes, c.requested);
        EXPECT_EQ (layout.laneHeight, c.laneHeight);
        EXPECT_EQ (layout.voiceTrack, juce::Rectangle<int> (210, 26, 790, c.voice));
        EXPECT_EQ (layout.ruler, juce::Rectangle<int> (210, 0, 790, 26));
        ASSERT_EQ ((int) layout.laneTracks.size(), c.lanes);
        if (c.lanes > 0)
            EXPECT_EQ (layout.laneTracks.back().getBottom(), 26 + c.voice + c.lanes * c.laneHeight);
    }
}

TEST (TimelineLayoutTest, lanesThatDoNotFitAreCutOff)
{
    // 26 + 6 * 24 = 170 px do not fit into 150: the voice goes down to nothing and the last lane,
    // starting at 146, keeps 4 px.
    const auto layout = layoutTimeline ({ 0, 0, 800, 150 }, 6, 44);
    EXPECT_EQ (layout.laneHeight, 24);
    EXPECT_EQ (layout.voiceTrack.getHeight(), 0);
    EXPECT_EQ (layout.laneTracks[4].getHeight(), 24);
    EXPECT_EQ (layout.laneTracks[5].getHeight(), 4);
    EXPECT_EQ (layout.laneTracks[5].getBottom(), 150);
}

TEST (SpotGeometryTest, spansAndBars)
{
    // A spot without length still gets a width, 3 px for the span and 4 px for the bar, so it does
    // not vanish from the row.
    const auto zero = spot (SpotKind::Breath, 1.0, 1.0);
    EXPECT_EQ (spotSpanRect (zero, mapping, 50.0f).getWidth(), 3.0f);
    EXPECT_EQ (spotBarRect (zero, mapping, 44.0f).getWidth(), 4.0f);
    EXPECT_EQ (spotBarRect (zero, mapping, 44.0f), juce::Rectangle<float> (100.0f, 16.0f, 4.0f, 10.0f));
    EXPECT_EQ (spotBarRect (spot (SpotKind::Breath, 1.0, 2.0, -24.0f), mapping, 44.0f).getHeight(), 32.0f);
    // -24 dB already gives the full bar, so a deeper value adds no height.
    EXPECT_EQ (spotBarRect (spot (SpotKind::Breath, 1.0, 2.0, -48.0f), mapping, 44.0f).getHeight(), 32.0f);

    EXPECT_EQ (valueHandleY (spot (SpotKind::Pause, 1.0, 2.0, -30.0f), 200.0f), 109.0f);
    // The same height, 109, means -30 dB for a pause and -12 dB for a sibilant: the scale depends
    // on the kind, so a handle position can only be read together with it.
    EXPECT_EQ (valueForHandleY (SpotKind::Sibilant, 34.0f + 75.0f, 200.0f), -12.0f);
    EXPECT_EQ (laneFloorDb (SpotKind::Pop), -36.0f);
}

TEST (SpotHitTest, laneRowBodiesAndEdges)
{
    auto lane = spotLane ({ spot (SpotKind::Breath, 1.0, 2.0), spot (SpotKind::Breath, 1.5, 2.5) });
    // An empty selection list means that no spot is selected; without a list, as in `all`, each
    // spot is treated as selected and offers its edges.
    const SpotHitOptions none { std::vector<SpotRef> {}, 12.0f };
    const SpotHitOptions all;

    auto hit = hitLaneSpot (lane, mapping, 44.0f, { 170.0f, 20.0f }, none);
    ASSERT_TRUE (hit.present);
    EXPECT_EQ (hit.ref.start, 1.5); // the later spot is drawn on top
    EXPECT_EQ (hit.part, spotBody);

    // 6 px left of an unselected bar: selects it like a body hit; 6 px right: strict miss
    lane = spotLane ({ spot (SpotKind::Breath, 1.0, 2.0) });
    hit = hitLaneSpot (lane, mapping, 44.0f, { 94.0f, 20.0f }, none);
    EXPECT_TRUE (hit.present);
    EXPECT_EQ (hit.part, spotBody);
    EXPECT_FALSE (hitLaneSpot (lane, mapping, 44.0f, { 206.0f, 20.0f }, none).present);
    EXPECT_EQ (hitLaneSpot (lane, mapping, 44.0f, { 94.0f, 20.0f }, all).part, spotStartEdge);
    EXPECT_EQ (hitLaneSpot (lane, mapping, 44.0f, { 203.0f, 20.0f }, all).part, spotEndEdge);
    EXPECT_FALSE (hitLaneSpot (lane, mapping, 44.0f, { 150.0f, 40.0f }, all).present); // below the band

    lane.id = 0; // a strip lane
    EXPECT_FALSE (hitLaneSpot (lane, mapping, 44.0f, { 150.0f, 20.0f }, all).present);
    lane.id = 4;
    // A mapping without length cannot place a spot, so it gives no hit.
    EXPECT_FALSE (hitLaneSpot (lane, { 0.0, 0.0, 100.0 }, 44.0f, { 150.0f, 20.0f }, all).present);
}

TEST (SpotHitTest, voiceRowPartsInOrderOfPrecedence)
{
    const auto lane = spotLane ({ spot (SpotKind::Pause, 1.0, 2.0, -30.0f) });
    const SpotHitOptions all;
    const SpotHitOptions none { std::vector<SpotRef> {}, 12.0f };
    struct Case
    {
        const char* name;
        float x, y;
        const SpotHitOptions& options;
        bool present;
        int part;
    };
    // The points share one spot from x 100 to 200 whose value handle is at y 109. Edges and handle
    // win over the body they overlap, while an unselected spot offers its body alone.
    for (auto c :
         { Case { "inner start edge", 101.0f, 60.0f, all, true, spotStartEdge },
           Case { "inner end edge", 198.0f, 60.0f, all, true, spotEndEdge },
           Case { "value handle", 150.0f, 109.0f, all, true, spotValueHandle }, Case { "body", 150.0f, 60.0f, all, true, spotBody },
           Case { "outer start edge", 97.0f, 60.0f, all, true, spotStartEdge },
           Case { "outer end edge", 203.0f, 60.0f, all, true, spotEndEdge },
           Case { "unselected: no edges", 101.0f, 60.0f, none, true, spotBody },
           Case { "unselected: no outer edge", 97.0f, 60.0f, none, false, 0 }, Case { "below the row", 150.0f, 200.0f, all, false, 0 } })
    {
        SCOPED_TRACE (c.name);
        const auto hit = hitVoiceSpot (lane, mapping, 200.0f, { c.x, c.y }, c.options);
        EXPECT_EQ (hit.present, c.present);
        if (c.present)
            EXPECT_EQ (hit.part, c.part);
    }

    // an unselected spot narrower than the minimum width is skipped
    const auto narrow = spotLane ({ spot (SpotKind::Pause, 1.0, 1.05) });
    // The spot is 5 px wide; the same point hits it once it counts as selected.
    EXPECT_FALSE (hitVoiceSpot (narrow, mapping, 200.0f, { 102.0f, 60.0f }, none).present);
    EXPECT_TRUE (hitVoiceSpot (narrow, mapping, 200.0f, { 102.0f, 60.0f }, all).present);
}

TEST (SpotHitTest, pointerKindsAndCursors)
{
    SpotHit hit;
    EXPECT_EQ (pointerKindForLaneHit (hit), PointerKind::laneHand);
    EXPECT_EQ (pointerKindForVoiceHit (hit, false), PointerKind::beam);
    hit.present = true;
    EXPECT_EQ (pointerKindForLaneHit (hit), PointerKind::spotHand);
    EXPECT_EQ (pointerKindForVoiceHit (hit, true), PointerKind::beam);
    EXPECT_EQ (pointerKindForVoiceHit (hit, false), PointerKind::spotHand);
    hit.part = spotEndEdge;
    EXPECT_EQ (pointerKindForVoiceHit (hit, false), PointerKind::resizeSides);
    hit.part = spotValueHandle;
    EXPECT_EQ (pointerKindForLaneHit (hit), PointerKind::resizeValue);
    EXPECT_EQ (cursorFor (PointerKind::loopHand), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (cursorFor ((PointerKind) 9), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST (ModelChangeTest, changedLanesAndHearTransitions)
{
    // a recording with two breaths, its tone fix on or off
    auto makeModel = [] (bool toneOn)
    {
        bq_ui_timeline_test::BuiltRecording recording (10.0);
        recording.add (bq_sections::breath, 1.0, 1.3, -8.0f).add (bq_sections::breath, 4.0, 4.2, -6.0f);
        recording.set (getFixKindSwitch (FixKind::tone), toneOn);
        TimelineModel model;
        model.clips.push_back ({ 0.0, 10.0, 0.0, recording.build() });
        return model;
    };
    // Lanes are indexed by id, which holds only while they stand in id order; the loop below
    // asserts that before applying a change.
    const auto spotsOf = [] (ViewModel& vm) -> std::vector<SpotModel>& { return vm.lanes[(size_t) LaneId::spots].spots; };
    const auto a = makeModel (true);
    // Two separately built models with equal contents show no change, so the comparison goes by
    // content and not by address.
    EXPECT_TRUE (changedLanes (a, makeModel (true)).empty());
    EXPECT_EQ (changedLanes (a, makeModel (false)), std::vector<int> { 1 });
    auto moved = makeModel (false);
    moved.clips[0].end = 11.0;
    // The tone fix differs here too, yet the result is empty: an empty list does not always mean
    // that nothing changed.
    EXPECT_TRUE (changedLanes (a, moved).empty()); // different clips: the caller rebuilds

    // what else makes a lane look different: its switch, its spots, the bypass
    struct Change
    {
        const char* what;
        std::function<void (ViewModel&)> apply;
        std::vector<int> lanes;
    };
    const Change changes[] = {
        { "lane switched off", [] (ViewModel& vm) { vm.lanes[(size_t) LaneId::tone].enabled = false; }, { 1 } },
        { "a spot added", [&] (ViewModel& vm) { spotsOf (vm).push_back ({}); }, { 4 } },
        { "bypassed", [] (ViewModel& vm) { vm.bypassed = true; }, { 0, 1, 2, 3, 4, 5 } },
        { "a spot left alone", [&] (ViewModel& vm) { spotsOf (vm)[1].state = SpotModel::leftAlone; }, { 4 } },
        { "a spot's value alone: no fade", [&] (ViewModel& vm) { spotsOf (vm)[1].valueDb = -3.0f; }, {} },
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.what);
        const auto before = makeModel (true);
        ASSERT_EQ (before.clips[0].viewModel->lanes[(size_t) LaneId::spots].id, (int) LaneId::spots) << "the lanes in id order";
        ASSERT_EQ (before.clips[0].viewModel->lanes[(size_t) LaneId::spots].spots.size(), 2u);
        auto after = before;
        // The copied model shares its view model with `before`, so the change goes into a copy;
        // altering it in place would alter both sides.
        auto changed = std::make_shared<ViewModel> (*before.clips[0].viewModel);
        c.apply (*changed);
        after.clips[0].viewModel = changed;
        EXPECT_EQ (changedLanes (before, after), c.lanes);
    }

    // Staying at 1 gives no transition even with the flag set, while staying at 2 with it gives 2;
    // where the two values differ, the results here equal the new one.
    EXPECT_EQ (hearTransitionKind (1, 1, true), 0);
    EXPECT_EQ (hearTransitionKind (2, 2, true), 2);
    EXPECT_EQ (hearTransitionKind (0, 1, false), 1);
    EXPECT_EQ (hearTransitionKind (1, 2, false), 2);
}
