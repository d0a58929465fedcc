/*
 * Each test presses on a lane row, feeds pointer positions to the gesture and checks the edits it
 * returns. The press decides what is being dragged, the first movement past a threshold decides
 * between a selection band and a level change, and the release closes an edit that was begun. Rows
 * come from regions passed through the editor's builder, at 100 px per second, so 150 px is 1.5 s.
 */
#include "BuiltViewModel.h"

#include <Brisquel/ui/timeline/gestures/SpotGesture.h>

#include <gtest/gtest.h>

using namespace bq_ui;
using namespace bq_ui::timeline;

namespace
{
/** A spot as its region gives it: kind, range and the analysis' gain, and where the analysis
    first found it when the user moved it since. */
struct Spot
{
    SpotKind kind;
    double start, end;
    float gainDb = 0.0f;
    std::optional<juce::Range<double>> detected;
};

Spot spot (SpotKind kind, double start, double end, float gainDb = 0.0f)
{
    return { kind, start, end, gainDb, std::nullopt };
}

const ParameterSection& sectionOf (SpotKind kind)
{
    switch (kind)
    {
        case SpotKind::Pause: return bq_sections::gate;
        case SpotKind::Breath: return bq_sections::breath;
        case SpotKind::Sibilant: return bq_sections::sibilance;
        case SpotKind::Pop:
        default: return bq_sections::lowend;
    }
}

int laneOfKind (SpotKind kind)
{
    // Only pauses have a lane of their own; the other kinds share the spots lane.
    return (int) (kind == SpotKind::Pause ? LaneId::pauses : LaneId::spots);
}

/** The lane of the spots' kind (pauses or the spots lane) as the editor builds it from their
    regions, in a row of 100 px per second. */
SpotPressContext laneRow (const std::vector<Spot>& spots, std::vector<SpotRef> selected = {})
{
    bq_ui_timeline_test::BuiltRecording recording (10.0);
    for (const auto& s : spots)
    {
        recording.add (sectionOf (s.kind), s.start, s.end, s.gainDb);
        if (s.detected.has_value())
            recording.addDetected (sectionOf (s.kind), s.detected->getStart(), s.detected->getEnd());
    }
    SpotPressContext c;
    // The first spot picks the lane, so spots of one call should share a lane. An empty list gives
    // the spots lane. The result of findLane is dereferenced at once, so the lane has to exist.
    c.lane = *recording.build()->findLane (laneOfKind (spots.empty() ? SpotKind::Breath : spots.front().kind));
    // An arbitrary index, chosen so that the tests can see it come back in the edits.
    c.clipIndex = 2;
    c.sourceMapping = { 0.0, 10.0, 1000.0 }; // 100 px per second
    c.sourceStart = 0.0;
    c.sourceEnd = 10.0;
    c.rowHeight = 44.0f;
    c.selected = std::move (selected);
    c.addKind = 1;
    return c;
}

// Reduces edits to their types, so that a test can compare their number and order in one step.
std::vector<LaneEditType> typesOf (const std::vector<LaneEdit>& edits)
{
    std::vector<LaneEditType> types;
    for (auto& e : edits)
        types.push_back (e.type);
    return types;
}

const juce::Point<float> onBar { 150.0f, 20.0f }; // a spot of 1 s to 2 s, its bar y 16..26
} // namespace

TEST (SpotGestureTest, aClickWithoutMovementEmitsNothing)
{
    auto g = SpotGesture::press (laneRow ({ spot (SpotKind::Breath, 1.0, 2.0) }), onBar, 1);
    // Two pixels each way still count as a click; the drags below start with three pixels along
    // one axis.
    EXPECT_TRUE (g.drag ({ 152.0f, 22.0f }).empty()); // below the threshold
    EXPECT_TRUE (g.release ({ 152.0f, 22.0f }).empty());
    EXPECT_TRUE (g.isClick());
    ASSERT_NE (g.pressedItem(), nullptr);
    EXPECT_EQ (g.pressedItem()->start, 1.0);
}

TEST (SpotGestureTest, sidewaysDragBecomesASelectionBand)
{
    auto g = SpotGesture::press (laneRow ({ spot (SpotKind::Breath, 1.0, 2.0), spot (SpotKind::Breath, 3.0, 3.5) }), onBar, 1);
    auto edits = g.drag ({ 153.0f, 20.0f });
    ASSERT_EQ (typesOf (edits), std::vector<LaneEditType> { LaneEditType::select });
    EXPECT_EQ (edits[0].spots.size(), 1u);
    // The second spot starts at 3.0 s, which is 300 px, so a band from 150 to 320 px touches both.
    edits = g.drag ({ 320.0f, 20.0f });
    ASSERT_EQ (edits.size(), 1u);
    EXPECT_EQ (edits[0].spots.size(), 2u);
    EXPECT_EQ (g.band(), std::make_tuple (150.0f, 320.0f, true));
    EXPECT_TRUE (g.release ({ 320.0f, 20.0f }).empty()); // same selection again: nothing, and no end edit
    // The band keeps its extent for drawing only while the drag lasts; the release switches its
    // last value, the active flag, off.
    EXPECT_FALSE (std::get<2> (g.band()));
}

TEST (SpotGestureTest, verticalDragChangesTheLevelByTheKindsDepth)
{
    struct Case
    {
        SpotKind kind;
        float deltaDb;
    };
    for (auto c : { Case { SpotKind::Sibilant, 12.0f }, Case { SpotKind::Pop, 18.0f }, Case { SpotKind::Pause, 30.0f },
                    Case { SpotKind::Breath, 30.0f } })
    {
        SCOPED_TRACE ((int) c.kind);
        auto g = SpotGesture::press (laneRow ({ spot (c.kind, 1.0, 2.0) }), onBar, 1);
        auto edits = g.drag ({ 151.0f, 23.0f }); // 3 down, 1 right: a level change
        ASSERT_EQ (typesOf (edits), (std::vector { LaneEditType::beginEdit, LaneEditType::changeValue }));
        // 120 px stand for the full depth of the kind's lane, rounded to half decibels. With a
        // depth of 60 dB, 3 px down is 2 * -3 / 120 * 60 = -3, halved to -1.5 dB.
        EXPECT_EQ (edits[1].deltaDb, roundf (2.0f * -3.0f / 120.0f * -laneFloorDb (c.kind)) / 2.0f);
        edits = g.drag ({ 151.0f, 20.0f - 60.0f });
        // The edit was begun by the first drag, so only the change follows. It counts from the
        // press and not from the previous drag: 60 px up is half the depth, for example 12 dB of
        // 24.
        ASSERT_EQ (edits.size(), 1u);
        EXPECT_EQ (edits[0].deltaDb, c.deltaDb);
        EXPECT_EQ (edits[0].clipIndex, 2);
        EXPECT_EQ (edits[0].laneId, laneOfKind (c.kind));
        EXPECT_TRUE (g.drag ({ 152.0f, 20.0f - 60.0f }).empty()); // the same change is sent once
        EXPECT_EQ (typesOf (g.release ({ 152.0f, 20.0f - 60.0f })), std::vector { LaneEditType::endEdit });
    }
}

TEST (SpotGestureTest, selectedSpotsMoveTogetherButEdgesResizeOne)
{
    const std::vector<SpotRef> both { { SpotKind::Breath, 1.0 }, { SpotKind::Breath, 3.0 } };
    auto context = laneRow ({ spot (SpotKind::Breath, 1.0, 2.0), spot (SpotKind::Breath, 3.0, 3.5) }, both);
    auto g = SpotGesture::press (context, onBar, 1);
    auto edits = g.drag ({ 150.0f, 40.0f });
    ASSERT_EQ (edits.size(), 2u);
    // The press was on the first spot alone, but it belongs to the selection, so the change names
    // both.
    EXPECT_EQ (edits[0].spots.size(), 2u);

    // end edge dragged to before the start: the spot stays 30 ms long
    g = SpotGesture::press (context, { 203.0f, 20.0f }, 1);
    // The spot ends at 200 px, so a press 3 px outside it still takes hold of the edge.
    EXPECT_EQ (g.getMode(), SpotGesture::modeResizing);
    edits = g.drag ({ 50.0f, 20.0f });
    ASSERT_EQ (typesOf (edits), (std::vector { LaneEditType::beginEdit, LaneEditType::resize }));
    EXPECT_EQ (edits[0].spots.size(), 1u);
    EXPECT_DOUBLE_EQ (edits[1].range.getStart(), 1.0);
    // The pointer is at 0.5 s, before the start at 1.0 s. The start stays fixed and the end stops
    // at 1.0 + 0.03 s.
    EXPECT_NEAR (edits[1].range.getEnd(), 1.03, 1e-12);
}

TEST (SpotGestureTest, edgesSnapWithinFourPixels)
{
    auto s = spot (SpotKind::Breath, 1.0, 2.0);
    s.detected = juce::Range<double> (0.9, 2.5);
    auto g = SpotGesture::press (laneRow ({ s }, { { s.kind, s.start } }), { 203.0f, 20.0f }, 1);
    // The analysis' end of 2.5 s lies at 250 px, 3 px from the pointer, so the edge jumps to it.
    auto edits = g.drag ({ 247.0f, 20.0f });
    ASSERT_EQ (edits.size(), 2u);
    EXPECT_DOUBLE_EQ (edits[1].range.getEnd(), 2.5);
    // Now the distance is 10 px and the edge follows the pointer to 2.4 s. The 3 px offset of the
    // press is not carried along.
    edits = g.drag ({ 240.0f, 20.0f });
    ASSERT_EQ (edits.size(), 1u);
    EXPECT_NEAR (edits[0].range.getEnd(), 2.4, 1e-9);
}

TEST (SpotGestureTest, doubleClicks)
{
    auto g = SpotGesture::press (laneRow ({ spot (SpotKind::Breath, 1.0, 2.0) }), { 550.0f, 20.0f }, 2);
    // A double click does its work at the press, so the edit waits in pending() and the release
    // has nothing to add.
    ASSERT_EQ (g.pending().size(), 1u);
    EXPECT_EQ (g.pending()[0].type, LaneEditType::add);
    // The kind is the addKind that laneRow put into the context.
    EXPECT_EQ (g.pending()[0].kind, 1);
    EXPECT_NEAR (g.pending()[0].time, 5.5, 1e-12);
    EXPECT_FALSE (g.isClick());
    EXPECT_TRUE (g.release ({ 600.0f, 20.0f }).empty());

    auto clamped = laneRow ({});
    clamped.sourceEnd = 4.0;
    // The click is at 5.5 s but the source ends at 4.0 s, so the new spot is placed at the end.
    EXPECT_EQ (SpotGesture::press (clamped, { 550.0f, 20.0f }, 2).pending()[0].time, 4.0);

    auto voice = laneRow ({ spot (SpotKind::Pause, 1.0, 2.0, -30.0f) });
    voice.overVoice = true;
    voice.rowHeight = 200.0f;
    EXPECT_TRUE (SpotGesture::press (voice, { 550.0f, 60.0f }, 2).pending().empty());
    // The handle of a -30 dB pause sits at y 109: the scale runs from 34 at 0 dB over 150 px to
    // -60 dB, and half of that is 75. Only the handle reacts here, as the double click beside it
    // gave nothing.
    const auto onHandle = SpotGesture::press (voice, { 150.0f, 109.0f }, 2);
    ASSERT_EQ (onHandle.pending().size(), 1u);
    EXPECT_EQ (onHandle.pending()[0].type, LaneEditType::useSuggested);
}

TEST (SpotGestureTest, valueHandleDragsToTheLevelUnderThePointer)
{
    auto voice = laneRow ({ spot (SpotKind::Pause, 1.0, 2.0, -30.0f) });
    voice.overVoice = true;
    voice.rowHeight = 200.0f;
    auto g = SpotGesture::press (voice, { 150.0f, 109.0f }, 1);
    ASSERT_EQ (g.getMode(), SpotGesture::modeHandleLevel);
    // A quarter of the way down the scale, y 71.5, is -15 dB.
    const auto edits = g.drag ({ 150.0f, 34.0f + 150.0f * 0.25f });
    ASSERT_EQ (edits.size(), 2u);
    EXPECT_EQ (edits[1].deltaDb, 15.0f); // -30 dB to -15 dB
    const auto last = g.release ({ 150.0f, 34.0f + 150.0f * 0.25f });
    EXPECT_EQ (typesOf (last), std::vector { LaneEditType::endEdit });
}
