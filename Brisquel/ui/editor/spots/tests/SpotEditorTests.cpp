/*
 * Exercises spot edits through the editor and checks the returned refs, the stored lanes and the
 * undo history. Fixture tests prepare an analysable with a cleared history, so a later canUndo
 * shows whether the edit itself recorded a step. Most edits use a fresh editor; the gesture test
 * keeps one object, because beginEdit, the moves and endEdit belong together. The plain tests call
 * the helpers, level conversions and lane functions directly on values.
 */
#include "SpotTestSupport.h"

#include <Brisquel/ui/editor/spots/SpotEditor.h>

using namespace spot_test;
using spot::Kind;

namespace
{
// Tighter than the 1.0e-6 edge tolerance of the lane functions, so an edge left slightly off its
// neighbour still fails a check.
constexpr double tolerance = 1.0e-9;

void expectRange (juce::Range<double> actual, double start, double end)
{
    EXPECT_NEAR (actual.getStart(), start, tolerance);
    EXPECT_NEAR (actual.getEnd(), end, tolerance);
}
} // namespace

class SpotEditorTest : public AnalysableFixture
{
protected:
    // Each call builds a new editor on the current analysable, so nothing but the analysable
    // carries over between edits, and a test may replace the analysable midway.
    spot::Editor editor() { return spot::Editor (analysable); }
};

TEST (SpotHelpers, describeAndClampFollowTheirRules)
{
    EXPECT_EQ (spot::describeSpots ({ Kind::Pop }), "Pop");
    EXPECT_EQ (spot::describeSpots ({ Kind::Breath, Kind::Breath, Kind::Breath }), "3 Breaths");
    EXPECT_EQ (spot::describeSpots ({ Kind::Breath, Kind::Pop, Kind::Pop, Kind::Pause }), "4 Spots");

    struct Case
    {
        // The old range is part of the input because it shows which edge was dragged, and so which
        // one has to stay.
        double oldStart, oldEnd, newStart, newEnd, length, start, end;
    };
    // The expected lengths put the minimum at 0.03. In the second row the start moved from 1.0 to
    // 1.35 and the end stayed, so the start is pushed back to 1.36 - 0.03 = 1.33.
    const Case cases[] = {
        { 1.0, 1.36, 1.0, 1.01, 10.0, 1.0, 1.03 },   // end dragged close: the start stays
        { 1.0, 1.36, 1.35, 1.36, 10.0, 1.33, 1.36 }, // start dragged close: the end stays
        { 9.0, 9.5, 9.0, 12.0, 10.0, 9.0, 10.0 },    // past the file's end
        { 9.9, 10.0, 9.99, 10.0, 10.0, 9.97, 10.0 }, // shrunk at the end: moves back
        { 0.0, 0.1, 0.0, 0.01, 10.0, 0.0, 0.03 },    // shrunk at the start: from 0
        { 0.1, 0.3, -1.0, 0.3, 10.0, 0.0, 0.3 },     // before the file's start
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.newStart) + " " + juce::String (c.newEnd));
        expectRange (spot::clampResizedRange ({ c.oldStart, c.oldEnd }, c.newStart, c.newEnd, c.length), c.start, c.end);
    }
}

TEST_F (SpotEditorTest, addPlacesAtDefaultWidthWithinTheFileOrRefuses)
{
    struct Case
    {
        double time;
        std::optional<std::pair<double, double>> range;
    };
    // A breath is 0.36 wide, centred on the time: 1.0 gives 0.82-1.18. Near an edge the part
    // outside is cut off and the rest does not shift, so 0.1 gives 0.0-0.28, not 0.0-0.36.
    const Case cases[] = {
        { 1.0, std::pair (0.82, 1.18) },
        { 0.1, std::pair (0.0, 0.28) },
        { 10.0, std::pair (9.82, 10.0) }, // at the end: accepted
        { 10.001, std::nullopt },
        { -0.5, std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.time);
        // Refills the lane with dynamics alone, so the breath of the previous case cannot join or
        // block this one.
        setLane (*analysable, SectionRegionLane::Main, makeLane ({}, 10.0));
        const auto added = editor().add (Kind::Breath, c.time);
        // Has to be an ASSERT: past this point both optionals are either filled or empty, and the
        // code below dereferences both.
        ASSERT_EQ (added.has_value(), c.range.has_value());
        if (! added)
        {
            EXPECT_FALSE (undo().canUndo()) << undo().getUndoDescription();
            continue;
        }
        expectRange (added->range, c.range->first, c.range->second);
        EXPECT_EQ (undo().getUndoDescription(), "Add Breath");
        EXPECT_EQ (spotsOf (mainLane()).size(), 1u);
    }

    // On a breath: refused, nothing recorded.
    ASSERT_TRUE (editor().add (Kind::Breath, 10.0).has_value());
    undo().clearUndoHistory();
    // The breath just added covers 9.82-10.0, so 9.9 lies inside it. Its own undo step had to be
    // cleared first, or canUndo would be true in any case.
    EXPECT_FALSE (editor().add (Kind::Breath, 9.9).has_value());
    EXPECT_FALSE (undo().canUndo());
}

TEST_F (SpotEditorTest, addNextToTheSameKindJoinsOrSqueezes)
{
    // A breath overlapping another extends it and keeps its values.
    auto lane = makeLane ({ { &bq_sections::breath, 1.0, 1.36 } }, 10.0);
    // A marker value: finding it after the join shows that the old breath's values won over those
    // of the new one. It must be set before setLane, which takes the list by value.
    lane.find (1.1)->value.analysisGainDb = -20.0f;
    setLane (*analysable, SectionRegionLane::Main, lane);
    // A new breath at 1.5 would span 1.32-1.68. It overlaps 1.0-1.36, so the two become 1.0-1.68.
    const auto joined = editor().add (Kind::Breath, 1.5);
    ASSERT_TRUE (joined.has_value());
    expectRange (joined->range, 1.0, 1.68);
    ASSERT_EQ (spotsOf (mainLane()).size(), 1u);
    EXPECT_FLOAT_EQ (mainLane().find (1.5)->value.analysisGainDb, -20.0f);

    // A sibilant right after another touches it and both stay separate.
    setLane (*analysable, SectionRegionLane::Main, makeLane ({ { &bq_sections::sibilance, 3.0, 3.12 } }, 10.0));
    // The default width of 0.12 would give 3.07-3.19; the start is cut to 3.12, where the other
    // sibilant ends.
    const auto sibilant = editor().add (Kind::Sibilant, 3.13);
    ASSERT_TRUE (sibilant.has_value());
    expectRange (sibilant->range, 3.12, 3.19);
    EXPECT_EQ (spotsOf (mainLane()).size(), 2u);
    EXPECT_TRUE (static_cast<bool> (mainLane().find (3.15)->value.getDataProperty ("SibilanceUserAdded", false)));

    // A pop 0.01 s after another starts at its end; between two close pops it is refused.
    setLane (*analysable, SectionRegionLane::Plosive,
             makeLane ({ { &bq_sections::lowend, 2.0, 2.07 }, { &bq_sections::lowend, 2.09, 2.2 } }, 10.0));
    // The gap from 2.07 to 2.09 is 0.02, less than the 0.03 that resizing keeps as a minimum.
    EXPECT_FALSE (editor().add (Kind::Pop, 2.08).has_value());
    setLane (*analysable, SectionRegionLane::Plosive, makeLane ({ { &bq_sections::lowend, 2.0, 2.07 } }, 10.0));
    // With the second pop gone, the default 2.045-2.115 loses only its start, up to 2.07.
    const auto pop = editor().add (Kind::Pop, 2.08);
    ASSERT_TRUE (pop.has_value());
    expectRange (pop->range, 2.07, 2.115);
    EXPECT_EQ (spotsOf (plosiveLane()).size(), 2u);
}

TEST_F (SpotEditorTest, thePlosiveLaneIsMadeOnlyForPops)
{
    ASSERT_TRUE (plosiveLane().isEmpty());
    ASSERT_TRUE (editor().add (Kind::Breath, 1.0).has_value());
    EXPECT_TRUE (plosiveLane().isEmpty());

    ASSERT_TRUE (editor().add (Kind::Pop, 5.0).has_value());
    // One pop gives three nodes, since dynamics fill the lane before and after it up to the file's
    // end.
    ASSERT_EQ (plosiveLane().size(), 3);
    EXPECT_EQ (plosiveLane().getFirst()->value.getName(), "Dynamics");
    EXPECT_EQ (plosiveLane().getNode (1)->value.getName(), "Lowend");
    EXPECT_DOUBLE_EQ (plosiveLane().getLast()->getEnd(), 10.0);
    // A pop placed where the detection found nothing is marked as the user's, at -12 dB.
    EXPECT_FLOAT_EQ (plosiveLane().getNode (1)->value.analysisGainDb, -12.0f);
}

TEST_F (SpotEditorTest, movesKeepTheGroupInsideTheFile)
{
    // The third number is the part of the delta that fits. The group spans 1.0-5.36, so it can go
    // left by 1.0 at most, and right by 6.0 - 5.36 = 0.64 in the shorter file. Both breaths shift
    // by that same amount, which keeps the distance between them.
    for (const auto& [length, delta, applied] : { std::tuple (10.0, -2.0, -1.0), std::tuple (6.0, 2.0, 0.64) })
    {
        SCOPED_TRACE (delta);
        // The file's length is fixed when the analysable is made, so each case needs its own.
        analysable = make ("m", length);
        setLane (*analysable, SectionRegionLane::Main,
                 makeLane ({ { &bq_sections::breath, 1.0, 1.36 }, { &bq_sections::breath, 5.0, 5.36 } }, length));
        const auto moved = editor().moveSpots ({ { Kind::Breath, { 1.0, 1.36 } }, { Kind::Breath, { 5.0, 5.36 } } }, delta);
        ASSERT_EQ (moved.size(), 2u);
        expectRange (moved[0].range, 1.0 + applied, 1.36 + applied);
        expectRange (moved[1].range, 5.0 + applied, 5.36 + applied);
        EXPECT_EQ (undo().getUndoDescription(), "Move 2 Breaths");
    }
}

TEST_F (SpotEditorTest, resizeStopsAtTheFileAndKeepsTheMinimumLength)
{
    setLane (*analysable, SectionRegionLane::Main,
             makeLane ({ { &bq_sections::gate, 1.0, 1.5 }, { &bq_sections::breath, 9.8, 10.0 } }, 10.0));
    // The two numbers are the changes to start and end. The end would land at 1.01, leaving 0.01,
    // so it stops at 1.03.
    auto resized = editor().resizeSpots ({ { Kind::Pause, { 1.0, 1.5 } } }, 0.0, -0.49);
    ASSERT_EQ (resized.size(), 1u);
    expectRange (resized[0].range, 1.0, 1.03);
    EXPECT_EQ (undo().getUndoDescription(), "Resize Pause");

    // Both limits apply: the end is held at 10.0, then the start moves back from 9.99 to keep
    // 0.03.
    const auto ranged = editor().setSpotRange ({ Kind::Breath, { 9.8, 10.0 } }, { 9.99, 12.0 });
    ASSERT_TRUE (ranged.has_value());
    expectRange (ranged->range, 9.97, 10.0);

    // A ref that names no spot does nothing.
    undo().clearUndoHistory();
    // The range is where the pause used to be, but the kind is Pop: a ref has to match in kind as
    // well as in time.
    EXPECT_TRUE (editor().resizeSpots ({ { Kind::Pop, { 1.0, 1.5 } } }, 0.1, 0.1).empty());
    EXPECT_FALSE (undo().canUndo());
}

TEST_F (SpotEditorTest, aBreathDroppedInsideAnotherTakesItsPlaceAtItsOwnLevel)
{
    auto lane = makeLane ({ { &bq_sections::breath, 1.0, 1.2 }, { &bq_sections::breath, 5.0, 6.0 } }, 10.0);
    // The moving breath sounds at -10 - 5 = -15 dB and is left alone, while the one it lands in
    // has a detected level of -30 dB. The differing numbers show which breath each merged value
    // comes from.
    auto& moving = lane.find (1.1)->value;
    moving.analysisGainDb = -10.0f;
    moving.setUserGainDb (-5.0f);
    moving.setLeftAlone (true);
    lane.find (5.5)->value.analysisGainDb = -30.0f;
    setLane (*analysable, SectionRegionLane::Main, lane);

    // Moves the breath to 5.2-5.4, wholly inside 5.0-6.0, so the joined range is that of the
    // larger breath.
    const auto moved = editor().moveSpots ({ { Kind::Breath, { 1.0, 1.2 } } }, 4.2);
    ASSERT_EQ (moved.size(), 1u);
    expectRange (moved[0].range, 5.0, 6.0);
    ASSERT_EQ (spotsOf (mainLane()).size(), 1u);
    const auto& merged = mainLane().find (5.5)->value;
    EXPECT_FLOAT_EQ (merged.analysisGainDb, -30.0f);
    // The level of the dropped breath survives although the detected level is now -30 dB, which
    // takes a user gain of +15 dB.
    EXPECT_FLOAT_EQ (merged.analysisGainDb + merged.getUserGainDb(), -15.0f);
    EXPECT_TRUE (merged.isLeftAlone());
}

TEST_F (SpotEditorTest, aSibilantMovedOffItsPlaceBecomesTheUsers)
{
    setLane (*analysable, SectionRegionLane::Main, makeLane ({ { &bq_sections::sibilance, 2.0, 2.1 } }, 10.0));
    // After this move the sibilant spans 2.05-2.15 and still overlaps its old place, so it keeps
    // counting as the detected one.
    auto near = editor().moveSpots ({ { Kind::Sibilant, { 2.0, 2.1 } } }, 0.05);
    ASSERT_EQ (near.size(), 1u);
    EXPECT_FALSE (mainLane().find (2.1)->value.hasDataProperty ("SibilanceUserAdded"));

    // Uses the refs returned by the first move, because the spot now lies at 2.05-2.15. The second
    // move takes it to 5.05-5.15, clear of where it was found.
    auto far = editor().moveSpots (near, 3.0);
    ASSERT_EQ (far.size(), 1u);
    const auto& region = mainLane().find (5.1)->value;
    EXPECT_TRUE (region.hasDataProperty ("SibilanceUserAdded"));
    EXPECT_FLOAT_EQ (region.analysisGainDb, -6.0f);
}

TEST_F (SpotEditorTest, valueChangesSkipWhatCannotBeAdjustedAndNameTheirStep)
{
    auto lane = makeLane ({ { &bq_sections::breath, 1.0, 1.36 }, { &bq_sections::gate, 3.0, 4.0 } }, 10.0);
    lane.find (1.1)->value.setLeftAlone (true);
    lane.find (3.5)->value.analysisGainDb = -20.0f;
    setLane (*analysable, SectionRegionLane::Main, lane);
    setLane (*analysable, SectionRegionLane::Plosive,
             makeLane ({ { &bq_sections::lowend, 2.0, 2.07 }, { &bq_sections::lowend, 4.0, 4.07 } }, 10.0));

    // The breath is left alone, so its value is not changed and no step is recorded.
    editor().changeValueDb ({ { Kind::Breath, { 1.0, 1.36 } } }, -3.0f);
    EXPECT_FALSE (undo().canUndo());

    const spot::Ref pause { Kind::Pause, { 3.0, 4.0 } };
    // Stored levels stay within -60 to 0 dB. The in-range pair comes last on purpose: it leaves
    // the pause at -25 dB against a detected -20 dB, which the edited check below relies on.
    for (const auto& [asked, stored] : { std::pair (-80.0f, -60.0f), std::pair (3.0f, 0.0f), std::pair (-25.0f, -25.0f) })
    {
        editor().setValueDb (pause, asked);
        const auto& region = mainLane().find (3.5)->value;
        EXPECT_FLOAT_EQ (region.analysisGainDb + region.getUserGainDb(), stored) << asked;
    }
    EXPECT_EQ (undo().getUndoDescription(), "Change Pause");
    EXPECT_TRUE (editor().getSpots (Kind::Pause).front().edited);

    editor().useSuggestedValue ({ pause });
    // Going back to the suggestion means a user gain of zero, so the level is the detected -20 dB
    // again.
    EXPECT_FLOAT_EQ (mainLane().find (3.5)->value.getUserGainDb(), 0.0f);
    EXPECT_EQ (undo().getUndoDescription(), "Use Suggested Value");

    const std::vector<spot::Ref> pops { { Kind::Pop, { 2.0, 2.07 } }, { Kind::Pop, { 4.0, 4.07 } } };
    editor().setLeftAlone (pops, true);
    EXPECT_EQ (undo().getUndoDescription(), "Leave 2 Pops Alone");
    EXPECT_TRUE (editor().getSpots (Kind::Pop).front().leftAlone);
    editor().setLeftAlone (pops, false);
    EXPECT_EQ (undo().getUndoDescription(), "Use 2 Pops Again");
    // Using a pop again removes the property instead of storing true, so the region looks as if it
    // had never been switched off.
    EXPECT_FALSE (plosiveLane().find (2.01)->value.hasDataProperty ("PlosiveEnabled"));
}

TEST (SpotValues, popAndSibilantLevelsRoundTrip)
{
    // At a plosive amount of 0.5 a detected -20 dB reads as -10 dB. A written value therefore has
    // to be converted back through the same settings, or reading it again would give another
    // number.
    spot::ValueSettings settings;
    settings.plosiveAmount = 0.5f;
    settings.sibilanceAmount = 0.5f;
    settings.sibilanceSpectralRatio = 1.0f;

    SectionRegion pop (&bq_sections::lowend);
    pop.analysisGainDb = -20.0f;
    EXPECT_FLOAT_EQ (spot::getValueDb (pop, Kind::Pop, settings), -10.0f);
    spot::applyValueDb (pop, Kind::Pop, -15.0f, settings);
    EXPECT_FLOAT_EQ (spot::getValueDb (pop, Kind::Pop, settings), -15.0f);
    spot::applyValueDb (pop, Kind::Pop, -50.0f, settings); // below the floor
    EXPECT_FLOAT_EQ (spot::getValueDb (pop, Kind::Pop, settings), -36.0f);

    SectionRegion sibilant (&bq_sections::sibilance);
    sibilant.analysisGainDb = -6.0f;
    spot::applyValueDb (sibilant, Kind::Sibilant, -9.0f, settings);
    // Compared with a small allowance because the level goes through a conversion there and back
    // in float.
    EXPECT_NEAR (spot::getValueDb (sibilant, Kind::Sibilant, settings), -9.0f, 1.0e-4f);
}

TEST_F (SpotEditorTest, aGestureIsOneUndoStepComputedFromThePress)
{
    setLane (*analysable, SectionRegionLane::Main,
             makeLane ({ { &bq_sections::breath, 1.0, 1.36 }, { &bq_sections::gate, 8.0, 8.5 } }, 10.0));
    setLane (*analysable, SectionRegionLane::Plosive, makeLane ({ { &bq_sections::lowend, 1.5, 1.57 } }, 10.0));
    // Plain auto copies the list; a reference would follow the lane as it changes and make the
    // final comparison meaningless.
    const auto before = analysable->getEditedRegions (SectionRegionLane::Main);

    // Gives the history a step older than the drag, so that the first undo can be seen to stop
    // right before the drag.
    ASSERT_TRUE (editor().add (Kind::Pause, 6.0).has_value()); // earlier history
    const auto afterAdd = mainLane();

    spot::Editor gesture (analysable);
    gesture.beginEdit();
    const std::vector<spot::Ref> press { { Kind::Breath, { 1.0, 1.36 } }, { Kind::Pop, { 1.5, 1.57 } } };
    std::vector<spot::Ref> last;
    for (int i = 1; i <= 40; ++i)
    {
        // The last offset is 0.05 * 40 = 2.0, taking 1.0 to 3.0. Had the offsets added up from
        // move to move, the total would be 41.
        last = gesture.moveSpots (press, 0.05 * i); // the press refs stay valid: every move starts from the press
        ASSERT_EQ (last.size(), 2u) << i;

        // Analysis changes a stretch the gesture does not touch, halfway through.
        if (i == 20)
        {
            auto changed = mainLane();
            changed.insert (SectionRegionList::makeNode (SectionRegion (&bq_sections::breath), { 9.0, 9.2 }));
            // Written directly to the analysable, since setLane would also clear the undo history
            // this test counts on.
            analysable->setEditedSectionRegions (changed, SectionRegionLane::Main);
        }
    }
    gesture.endEdit();

    expectRange (last[0].range, 3.0, 3.36);
    expectRange (last[1].range, 3.5, 3.57);
    EXPECT_EQ (undo().getUndoDescription(), "Move 2 Spots");
    // Both lanes on every move, one action: the drag does not crowd out older steps.
    EXPECT_EQ (undo().getNumActionsInCurrentTransaction(), 1);
    EXPECT_NE (mainLane().find (9.1), nullptr);
    // Dynamics would be found at 9.1 too, so it is the name that proves the breath is still there.
    EXPECT_EQ (mainLane().find (9.1)->value.getName(), "Breath") << "the analysis's change was kept";

    ASSERT_TRUE (undo().undo());
    // The lane returns to its state before the press as a whole, so the breath that arrived at 9.0
    // during the drag goes as well.
    EXPECT_TRUE (spot::lanes::listsEqual (mainLane(), afterAdd));
    EXPECT_EQ (spotsOf (plosiveLane()), (std::vector<std::tuple<juce::String, double, double>> { { "Lowend", 1.5, 1.57 } }));
    ASSERT_TRUE (undo().undo());
    EXPECT_TRUE (spot::lanes::listsEqual (mainLane(), before));
}

TEST_F (SpotEditorTest, aDamagedLaneIsNotWrittenBack)
{
    // Out of order, as a damaged stored state can leave it.
    SectionRegionList damaged;
    // appendUnchecked stores the nodes as given. The breath starts at 4.0, before the first
    // dynamics region ends at 5.0, and that overlap is what the check finds.
    damaged.appendUnchecked (SectionRegionList::makeNode (SectionRegion (&bq_sections::dynamics), { 0.0, 5.0 }));
    damaged.appendUnchecked (SectionRegionList::makeNode (SectionRegion (&bq_sections::breath), { 4.0, 4.5 }));
    damaged.appendUnchecked (SectionRegionList::makeNode (SectionRegion (&bq_sections::dynamics), { 4.5, 10.0 }));
    EXPECT_FALSE (spot::lanes::isSortedWithoutOverlaps (damaged));
    EXPECT_TRUE (spot::lanes::isSortedWithoutOverlaps (makeLane ({ { &bq_sections::breath, 4.0, 4.5 } }, 10.0)));
    setLane (*analysable, SectionRegionLane::Main, damaged);

    // 8.0 is well away from the overlap, yet the edit is refused: one bad place blocks writing the
    // whole lane.
    EXPECT_FALSE (editor().add (Kind::Pause, 8.0).has_value());
    EXPECT_FALSE (undo().canUndo());
    EXPECT_EQ (mainLane().size(), 3);
}

TEST (SpotLanes, joiningAndChangedRangesFollowTheKinds)
{
    const auto lane = makeLane ({ { &bq_sections::breath, 1.0, 1.2 }, { &bq_sections::breath, 1.2, 1.4 },
                                  { &bq_sections::sibilance, 3.0, 3.1 } },
                                10.0);
    // A touching breath joins (and through it the next one); a touching sibilant does not.
    const auto breath = spot::lanes::getRangeJoinedWithSameKind (lane, { 0.8, 1.0 }, Kind::Breath);
    EXPECT_DOUBLE_EQ (breath.getEnd(), 1.4);
    // For sibilants the tolerance is subtracted, so a shared edge at 3.1 is not enough to join.
    const auto sibilant = spot::lanes::getRangeJoinedWithSameKind (lane, { 3.1, 3.2 }, Kind::Sibilant);
    EXPECT_EQ (sibilant, juce::Range<double> (3.1, 3.2));

    // 5.0e-7 from the edge is within the tolerance of 1.0e-6; the 1.0e-5 on the next line is not.
    EXPECT_DOUBLE_EQ (spot::lanes::snapToEdge (lane, 1.0000005), 1.0);
    EXPECT_DOUBLE_EQ (spot::lanes::snapToEdge (lane, 1.00001), 1.00001);

    auto moved = makeLane ({ { &bq_sections::breath, 1.0, 1.2 }, { &bq_sections::breath, 1.2, 1.4 },
                             { &bq_sections::sibilance, 4.0, 4.1 } },
                           10.0);
    // The breaths match in both lists and dynamics are skipped, which leaves the sibilant's old
    // place from the first list, then its new one from the second.
    const auto changed = spot::lanes::getChangedSpotRanges (lane, moved);
    ASSERT_EQ (changed.size(), 2u);
    EXPECT_EQ (changed[0], juce::Range<double> (3.0, 3.1));
    EXPECT_EQ (changed[1], juce::Range<double> (4.0, 4.1));
}

TEST_F (SpotEditorTest, clearEditsBringsTheDetectedSpotsBackInOneStep)
{
    SectionRegionList detected;
    // The nodes are appended in time order and meet edge to edge, covering 0.0-10.0 without gaps.
    for (const auto& [section, start, end] : { std::tuple (&bq_sections::dynamics, 0.0, 2.0), std::tuple (&bq_sections::breath, 2.0, 2.3),
                                               std::tuple (&bq_sections::dynamics, 2.3, 6.0), std::tuple (&bq_sections::sibilance, 6.0, 6.1),
                                               std::tuple (&bq_sections::dynamics, 6.1, 10.0) })
        detected.appendUnchecked (SectionRegionList::makeNode (SectionRegion (section), { start, end }));
    ASSERT_TRUE (analysable->updateDetectedSections (mainLane(), detected, { 0.0, 10.0 }, 1));
    undo().clearUndoHistory();

    EXPECT_FALSE (editor().getSpots (Kind::Breath).front().userAdded);
    editor().removeSpots ({ { Kind::Breath, { 2.0, 2.3 } }, { Kind::Sibilant, { 6.0, 6.1 } } });
    ASSERT_TRUE (editor().add (Kind::Breath, 8.0).has_value());
    // The detected breath has been removed, so the first breath in the list is the user's.
    EXPECT_TRUE (editor().getSpots (Kind::Breath).front().userAdded);
    EXPECT_EQ (spotsOf (mainLane()).size(), 1u);

    // Breaths only: the sibilant stays removed, the user's breath goes.
    editor().clearEdits ({ Kind::Breath });
    EXPECT_EQ (undo().getUndoDescription(), "Clear Edits");
    EXPECT_EQ (spotsOf (mainLane()), (std::vector<std::tuple<juce::String, double, double>> { { "Breath", 2.0, 2.3 } }));
    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (spotsOf (mainLane()).size(), 1u);
    // Undo brings back the user's breath as the only spot; added at 8.0, it starts at 8.0 - 0.18 =
    // 7.82.
    EXPECT_NEAR (std::get<1> (spotsOf (mainLane())[0]), 7.82, 1.0e-9);
}
