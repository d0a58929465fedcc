/*
 * Edits small lanes in memory and checks what is left: which label is selected, where the labels
 * start, what they are called and how often listeners were told. laneAt builds a lane through
 * addLabel, one edit or a short chain of edits runs on it, and startsOf and namesOf turn the
 * result into plain lists for comparison. Most tables build a new lane for each case; the
 * selection table runs its cases on one lane, so there the order of the cases matters.
 */
#include <qv_sedtools/qv_sedtools.h>

#include <gtest/gtest.h>

using qv_sedtools::Label;
using qv_sedtools::LabelLane;

namespace
{
using Starts = std::vector<double>;

// A lane of labels "l0", "l1", ... at the given starts.
std::shared_ptr<LabelLane> laneAt (const Starts& starts)
{
    // The given starts must lie more than 1 ms apart, or addLabel renames a label instead of
    // inserting one. The number in a name follows the order of the list, so ascending starts make
    // "l1" the label at index 1.
    auto lane = LabelLane::create ("lane");
    for (size_t i = 0; i < starts.size(); ++i)
        lane->addLabel (Label ("l" + juce::String ((int) i), starts[i]));
    return lane;
}

Starts startsOf (const LabelLane& lane)
{
    Starts result;
    for (const auto& l : lane.getLabels())
        result.push_back (l.startSec);
    return result;
}

juce::StringArray namesOf (const LabelLane& lane)
{
    juce::StringArray result;
    for (const auto& l : lane.getLabels())
        result.add (l.name);
    return result;
}

// Counts run from the moment the listener is added and are not reset between calls, so a test that
// wants the effect of one edit has to zero them or compare with the earlier value.
struct CountingListener : qv_sedtools::LabelLaneListener
{
    void laneLayoutChanged (std::shared_ptr<LabelLane>) override { ++layouts; }
    void labelChanged (std::shared_ptr<LabelLane>, const Label&, const Label&) override { ++changes; }
    int layouts = 0, changes = 0;
};
} // namespace

TEST (LabelLaneEditing, selectAtPicksTheLabelHoldingTheTime)
{
    auto lane = laneAt ({ 0, 1, 2 });
    CountingListener listener;
    lane->addListener (&listener);

    struct Case
    {
        // The selection carries over from case to case. At exactly 1.0 the later label wins,
        // unlike getLabelAt, which gives a boundary to the earlier one; 0.9995 is still before the
        // end of label 0. A time before the first label clears the selection that the case before
        // it made.
        double time;
        int selected;
    } const cases[] = { { 0.5, 0 }, { 1.0, 1 }, { 0.9995, 0 } /* both held: the first wins */, { 1.5, 1 }, { 100.0, 2 }, { -1.0, -1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.time);
        lane->selectAt (c.time);
        EXPECT_EQ (lane->getSelectedIndex(), c.selected);
    }

    // Each change of a label's selection is reported, unchanged ones are not.
    listener.changes = 0;
    // The last case left nothing selected, so only label 0 switching on at 0.2 counts; 0.3 lies in
    // the same label and changes nothing.
    lane->selectAt (0.2);
    lane->selectAt (0.3);
    EXPECT_EQ (listener.changes, 1);

    lane->selectNext();
    EXPECT_EQ (lane->getSelectedIndex(), 1);
    // From index 1 the first of these calls reaches the last label, and the second finds no label
    // after it.
    lane->selectNext();
    lane->selectNext();
    EXPECT_EQ (lane->getSelectedIndex(), 2) << "stays on the last label";
    lane->selectPrevious();
    EXPECT_EQ (lane->getSelectedLabel()->name, "l1");

    lane->deselectAll();
    EXPECT_FALSE (lane->getSelectedLabel().has_value());
}

TEST (LabelLaneEditing, removeSelectedNeverRemovesTheFirstLabel)
{
    auto lane = laneAt ({ 0, 1, 2 });

    lane->selectAt (0.5);
    lane->removeSelected();
    EXPECT_EQ (startsOf (*lane), (Starts { 0, 1, 2 }));

    // 2.5 lies in the last label, which starts at 2. Its removal lets the label at 1 hold to the
    // end, and that one takes over the selection.
    lane->selectAt (2.5);
    lane->removeSelected();
    EXPECT_EQ (startsOf (*lane), (Starts { 0, 1 }));
    EXPECT_EQ (lane->getSelectedIndex(), 1) << "the label before the removed one is selected";

    lane->deselectAll();
    lane->removeSelected();
    EXPECT_EQ (startsOf (*lane), (Starts { 0, 1 }));
    EXPECT_EQ (lane->getSelectedIndex(), 0) << "with nothing selected the first label becomes selected";
}

TEST (LabelLaneEditing, renameAndSetStartActOnTheSelection)
{
    auto lane = LabelLane::create ("lane");
    lane->addLabel (Label ("a", 0.0));
    lane->addLabel (Label ("b", 1.0, false, 0.8f));

    lane->renameSelected ("nothing selected");
    EXPECT_EQ (namesOf (*lane), juce::StringArray ("a", "b"));

    // 1.0 is the start of "b" and the end of "a"; selectAt picks the later one, so the rename hits
    // index 1.
    lane->selectAt (1.0);
    lane->renameSelected ("c");
    EXPECT_EQ (lane->getLabel (1), Label ("c", 1.0, true)) << "renaming drops the detector's confidence";

    // Label 1 now starts before label 0. A caller that relies on sorted labels must limit the time
    // before this call.
    lane->setSelectedStart (-5.0);
    EXPECT_EQ (lane->getLabel (1).startSec, -5.0) << "not clamped, not re-sorted";
}

TEST (LabelLaneEditing, movesStayInsideTheEditableRange)
{
    struct Case
    {
        const char* name;
        int index;
        // For index 1 the neighbours at 0 and 2 give a range of 0.01 to 1.99. A delta of 5 would
        // lead to 6 and ends at 1.99; a delta of -5 would lead to -4 and ends at 0.01. The
        // neighbours themselves stay put.
        double delta;
        Starts after;
    } const cases[] = {
        { "free move", 1, 0.5, { 0, 1.5, 2 } },
        { "stops 10 ms before the next label", 1, 5.0, { 0, 1.99, 2 } },
        { "stops 10 ms after the previous label", 1, -5.0, { 0, 0.01, 2 } },
        { "the last label moves freely to the right", 2, 100.0, { 0, 1, 102 } },
        { "the first label never moves", 0, 0.5, { 0, 1, 2 } },
        { "an index outside the lane is ignored", 3, 0.5, { 0, 1, 2 } },
        { "a negative index is ignored", -1, 0.5, { 0, 1, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto lane = laneAt ({ 0, 1, 2 });
        lane->moveLabelBy (c.index, c.delta);
        const auto starts = startsOf (*lane);
        ASSERT_EQ (starts.size(), c.after.size());
        for (size_t i = 0; i < starts.size(); ++i)
            EXPECT_NEAR (starts[i], c.after[i], 1.0e-12) << i;
    }

    auto lane = laneAt ({ 0, 1, 2 });
    // The time to look up may be up to 1 ms off, but the new time is absolute: the start becomes
    // 1.25, not 1.2495, so the 0.5 ms miss is not carried into the result.
    lane->moveLabelAtTo (1.0005, 1.25);
    EXPECT_DOUBLE_EQ (lane->getLabel (1).startSec, 1.25);

    lane->selectAt (1.25);
    // Label 2 is the last one and has no upper limit, so it goes from 2 to 3 while the selected
    // label stays at 1.25.
    lane->moveLabelAfterSelectedBy (1.0);
    EXPECT_DOUBLE_EQ (lane->getLabel (2).startSec, 3.0);
    lane->moveSelectedBy (-0.25);
    EXPECT_DOUBLE_EQ (lane->getLabel (1).startSec, 1.0);
}

TEST (LabelLaneEditing, clampShiftAtLimitsADragToTheEditableRange)
{
    const auto lane = laneAt ({ 0, 1, 2 });

    struct Case
    {
        // The result is the shift that may be applied, not a time: from 1.0 the range 0.01 to 1.99
        // leaves -0.99 to 0.99. No movable label lies at 0.0 (the first one) or at 7.0, and there
        // the delta comes back unchanged.
        double time, delta, expected;
    } const cases[] = {
        { 1.0, 0.5, 0.5 }, { 1.0, 5.0, 0.99 }, { 1.0, -5.0, -0.99 }, { 0.0, -5.0, -5.0 }, { 7.0, 3.0, 3.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.time) + " by " + juce::String (c.delta));
        EXPECT_NEAR (lane->clampShiftAt (c.time, c.delta), c.expected, 1.0e-12);
    }
}

TEST (LabelLaneEditing, moveBoundarySwallowsTheSegmentsItPasses)
{
    // All cases use a lane end of 10, so the furthest start is 9.999. A selected label is never
    // swallowed: when label 1 is selected, label 2 dragged left stops at 1.001, and label 1 itself
    // dragged right stops at 1.999.
    struct Case
    {
        const char* name;
        Starts before;
        double selectTime; // < 0: no selection
        double from, to;
        // Counts labels that are gone, not segments touched. Dragging 1.0 to 20.0 takes both label
        // 1 and label 2, so 2 are removed and label 0 holds to the lane end.
        int removed;
        Starts after;
    } const cases[] = {
        { "left over one label", { 0, 1, 2 }, -1, 2.0, 0.5, 1, { 0, 0.5 } },
        { "right over one label", { 0, 1, 2 }, -1, 1.0, 2.5, 1, { 0, 2.5 } },
        { "left without passing", { 0, 1, 2 }, -1, 2.0, 1.5, 0, { 0, 1, 1.5 } },
        { "left over everything leaves a label at 0", { 0, 1, 2 }, -1, 2.0, -3.0, 2, { 0 } },
        { "right past the lane end removes the tail", { 0, 1, 2 }, -1, 1.0, 20.0, 2, { 0 } },
        { "right stops 1 ms before the lane end", { 0, 1, 2 }, -1, 2.0, 9.9995, 0, { 0, 1, 9.999 } },
        { "a selected label on the left is not swallowed", { 0, 1, 2 }, 1.5, 2.0, 0.5, 0, { 0, 1, 1.001 } },
        { "a selected dragged label stops before the next label", { 0, 1, 2 }, 1.5, 1.0, 2.5, 0, { 0, 1.999, 2 } },
        { "a selected label on the right moves rather than goes", { 0, 1, 2 }, 2.5, 1.0, 2.5, 1, { 0, 2.5 } },
        { "the first label is not movable", { 0, 1, 2 }, -1, 0.0, 0.5, 0, { 0, 1, 2 } },
        { "no label at from", { 0, 1, 2 }, -1, 1.5, 0.5, 0, { 0, 1, 2 } },
        { "from equals to", { 0, 1, 2 }, -1, 1.0, 1.0, 0, { 0, 1, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto lane = laneAt (c.before);
        if (c.selectTime >= 0)
            lane->selectAt (c.selectTime);

        EXPECT_EQ (lane->moveBoundary (c.from, c.to, 10.0), c.removed);
        const auto starts = startsOf (*lane);
        ASSERT_EQ (starts.size(), c.after.size());
        for (size_t i = 0; i < starts.size(); ++i)
            EXPECT_NEAR (starts[i], c.after[i], 1.0e-9) << i;
    }

    // The dragged label survives a move to the left; to the right the next label takes its place.
    auto left = laneAt ({ 0, 1, 2 });
    left->moveBoundary (2.0, 0.5, 10.0);
    EXPECT_EQ (namesOf (*left), juce::StringArray ("l0", "l2"));
    auto right = laneAt ({ 0, 1, 2 });
    // Here label 1 is the one dragged: its segment from 1 to 2 is used up, label 0 grows over it
    // and "l2" starts at 2.5.
    right->moveBoundary (1.0, 2.5, 10.0);
    EXPECT_EQ (namesOf (*right), juce::StringArray ("l0", "l2"));
}

TEST (LabelLaneEditing, mergeAdjacentDuplicatesKeepsTheEarlierLabel)
{
    auto make = []
    {
        auto lane = LabelLane::create ("lane");
        // Three runs: "a" at 0 and 1, "b" at 2, 3 and 4, then a lone "a" at 5 which must survive
        // because its neighbour is a "b".
        for (const auto& [name, start] : std::vector<std::pair<const char*, double>> {
                 { "a", 0 }, { "a", 1 }, { "b", 2 }, { "b", 3 }, { "b", 4 }, { "a", 5 } })
            lane->addLabel (Label (name, start));
        return lane;
    };

    auto all = make();
    // Selects the "b" at 3, which the merge removes, so the selection has to pass to the "b" at 2.
    // Three labels go, yet listeners hear of one layout change.
    all->selectAt (3.5);
    CountingListener listener;
    all->addListener (&listener);
    all->mergeAdjacentDuplicates (std::nullopt);
    EXPECT_EQ (startsOf (*all), (Starts { 0, 2, 5 }));
    EXPECT_TRUE (all->getLabel (1).selected) << "the selection moves to the label that stays";
    EXPECT_EQ (listener.layouts, 1);

    auto onlyB = make();
    onlyB->mergeAdjacentDuplicates (juce::String ("b"));
    EXPECT_EQ (startsOf (*onlyB), (Starts { 0, 1, 2, 5 }));

    auto none = LabelLane::create ("lane");
    none->addLabel (Label ("a", 0));
    // The listener still carries the count of 1 from the first lane. It is added after addLabel so
    // that the insertion is not counted.
    none->addListener (&listener);
    none->mergeAdjacentDuplicates (std::nullopt);
    EXPECT_EQ (listener.layouts, 1) << "nothing merged, nothing reported";
}

TEST (LabelLaneEditing, replaceLabelsInRangeSwapsTheLabelsInside)
{
    auto lane = laneAt ({ 0, 1, 2, 3, 4 });
    // The window ends 1 ms early, which keeps the label at 3 in place for "edge" to rename. If it
    // were removed, "edge" would go in at 2.9995 and the boundary would shift.
    lane->replaceLabelsInRange (1.0, 3.0, { Label ("new", 1.5), Label ("edge", 2.9995) });

    // 1 and 2 go (start - 1 ms < t < end - 1 ms); 3 stays and takes the name of the label
    // within 1 ms of it.
    EXPECT_EQ (startsOf (*lane), (Starts { 0, 1.5, 3, 4 }));
    EXPECT_EQ (namesOf (*lane), juce::StringArray ("l0", "new", "edge", "l4"));
}
