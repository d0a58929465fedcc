/*
 * Exercises the time-ordered node list by building small lists from literal spans, applying one
 * operation and comparing the resulting spans with a written-out expectation. The helpers turn
 * spans into nodes and back, so a test reads as data before and after. Where an operation
 * restructures the list, the prev/next links are checked against the array order as well. Most
 * tests run a table of named cases, and the case name is put on the trace so that a failure tells
 * which row broke.
 */
#include <qv_data_structures/qv_data_structures.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using List = qv_data_structures::SortedTimeRangeList<int>;

// Plain picture of one node, filled by position as start, end, value. The order of the fields
// matters, because the tables below rely on it: { 2, 3, 9 } is value 9 over [2, 3).
struct Span
{
    double start, end;
    int value;
};

// Spans are appended in the order given, with no sorting or overlap check here, so a test must
// write them in time order.
List makeList (std::initializer_list<Span> spans)
{
    List list;
    for (const auto& s : spans)
        list.appendUnchecked (List::makeNode (s.value, { s.start, s.end }));
    return list;
}

// Flattens the list into values that no longer depend on its nodes, in the order forEachNode
// visits them.
std::vector<Span> spansOf (const List& list)
{
    std::vector<Span> result;
    list.forEachNode ([&] (const List::Node& n) { result.push_back ({ n.getStart(), n.getEnd(), n.value }); });
    return result;
}

std::string describe (const std::vector<Span>& spans)
{
    std::string text;
    for (const auto& s : spans)
        text += "[" + std::to_string (s.start) + ", " + std::to_string (s.end) + ")=" + std::to_string (s.value) + " ";
    return text;
}

// Compares count, bounds and values. EXPECT_DOUBLE_EQ accepts a difference of up to 4 ULPs, so two
// bounds one floating-point step apart count as equal here, and only the count and the values tell
// such nodes apart.
void expectSpans (const List& list, const std::vector<Span>& expected)
{
    const auto actual = spansOf (list);
    // A size mismatch has to end the helper, since the loop indexes both vectors by
    // expected.size(). ASSERT_EQ returns from this function only; the calling test carries on.
    ASSERT_EQ (actual.size(), expected.size()) << describe (actual);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (actual[i].start, expected[i].start) << "node " << i << ": " << describe (actual);
        EXPECT_DOUBLE_EQ (actual[i].end, expected[i].end) << "node " << i << ": " << describe (actual);
        EXPECT_EQ (actual[i].value, expected[i].value) << "node " << i << ": " << describe (actual);
    }
}

// The links must mirror the array order after every operation.
void expectLinksMatchOrder (const List& list)
{
    // The first node must have no prev and the last no next. An empty list passes without a check.
    for (int i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (list.getNode (i)->prev, i > 0 ? list.getNode (i - 1) : nullptr);
        EXPECT_EQ (list.getNode (i)->next, i + 1 < list.size() ? list.getNode (i + 1) : nullptr);
    }
}

struct InsertCase
{
    const char* name;
    std::vector<Span> before;
    Span inserted;
    std::vector<Span> after;
};

// Same as makeList, but for the vectors stored in case tables, which do not convert to an
// initializer_list.
List fromSpans (const std::vector<Span>& spans)
{
    List list;
    for (const auto& s : spans)
        list.appendUnchecked (List::makeNode (s.value, { s.start, s.end }));
    return list;
}
} // namespace

TEST (SortedTimeRangeList, insertMakesNeighboursTouchTheNewNode)
{
    // Single insertion stretches the old neighbours up to the new node: [0, 1) followed by an
    // insertion at [5, 6) becomes [0, 5), [5, 6). insertNodes, tested further down, leaves such
    // gaps open. In the last row no double lies between the two bounds, so their midpoint rounds
    // to one of them; code that locates the new node by its middle would go wrong there.
    const InsertCase cases[] = {
        { "inside one node: split around it", { { 0, 10, 1 } }, { 2, 3, 9 }, { { 0, 2, 1 }, { 2, 3, 9 }, { 3, 10, 1 } } },
        { "at the start of a node", { { 0, 10, 1 } }, { 0, 3, 9 }, { { 0, 3, 9 }, { 3, 10, 1 } } },
        { "beyond the end closes the gap", { { 0, 1, 1 } }, { 5, 6, 9 }, { { 0, 5, 1 }, { 5, 6, 9 } } },
        { "before the start closes the gap", { { 2, 5, 1 } }, { 0, 1, 9 }, { { 0, 1, 9 }, { 1, 5, 1 } } },
        { "covering every node", { { 0, 2, 1 }, { 2, 5, 2 }, { 5, 10, 3 } }, { 0, 10, 9 }, { { 0, 10, 9 } } },
        { "covering the tail", { { 0, 4, 1 }, { 4, 10, 2 } }, { 1, 10, 9 }, { { 0, 1, 1 }, { 1, 10, 9 } } },
        { "across a boundary", { { 0, 4, 1 }, { 4, 10, 2 } }, { 3, 5, 9 }, { { 0, 3, 1 }, { 3, 5, 9 }, { 5, 10, 2 } } },
        { "exactly over a node", { { 0, 4, 1 }, { 4, 6, 2 }, { 6, 10, 3 } }, { 4, 6, 9 }, { { 0, 4, 1 }, { 4, 6, 9 }, { 6, 10, 3 } } },
        { "into an empty list", {}, { 1, 2, 9 }, { { 1, 2, 9 } } },
        // No empty node may come out of an insertion, nor a neighbour stretched backwards.
        { "an empty node inside a node", { { 0, 10, 1 } }, { 2, 2, 9 }, { { 0, 10, 1 } } },
        { "an empty node on a boundary", { { 0, 4, 1 }, { 4, 10, 2 } }, { 4, 4, 9 }, { { 0, 4, 1 }, { 4, 10, 2 } } },
        { "a node too short for a middle", { { 0, 1, 1 }, { 1, 10, 2 } }, { 5, std::nextafter (5.0, 6.0), 9 },
          { { 0, 1, 1 }, { 1, 5, 2 }, { 5, std::nextafter (5.0, 6.0), 9 }, { std::nextafter (5.0, 6.0), 10, 2 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto list = fromSpans (c.before);
        list.insert (List::makeNode (c.inserted.value, { c.inserted.start, c.inserted.end }));
        expectSpans (list, c.after);
        expectLinksMatchOrder (list);
    }
}

TEST (SortedTimeRangeList, insertOfNullChangesNothing)
{
    // Inserting null must be a no-op: the node keeps both its range and its value.
    auto list = makeList ({ { 0, 10, 1 } });
    list.insert (nullptr);
    expectSpans (list, { { 0, 10, 1 } });
}

// Random insertions into a partition of [0, 100) must leave a gap-free, sorted partition
// in which the last node inserted holds exactly its own range.
TEST (SortedTimeRangeList, randomInsertionsKeepAGapFreePartition)
{
    // The fixed seed makes the generator repeat its sequence on each run, and the trace prints it
    // with any failure.
    const unsigned seed = 1234;
    SCOPED_TRACE ("seed " + std::to_string (seed));
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> time (0.0, 100.0);

    // The starting node has value 0 while inserted ones count from 1, so an inserted value cannot
    // be confused with the original filler.
    auto list = makeList ({ { 0, 100, 0 } });
    for (int i = 1; i <= 500; ++i)
    {
        auto a = time (random), b = time (random);
        if (a > b)
            std::swap (a, b);
        // Very short ranges are skipped, which keeps the midpoint looked up below strictly inside
        // the new node. The counter still advances, so a value remains equal to its iteration
        // number.
        if (b - a < 1.0e-3)
            continue;

        list.insert (List::makeNode (i, { a, b }));

        // All draws lie in [0, 100), so the outer bounds must survive every insertion. The ASSERT
        // forms stop at the first broken iteration instead of reporting its consequences hundreds
        // of times.
        ASSERT_DOUBLE_EQ (list.getFirst()->getStart(), 0.0) << "after insertion " << i;
        ASSERT_DOUBLE_EQ (list.getLast()->getEnd(), 100.0) << "after insertion " << i;
        for (int n = 1; n < list.size(); ++n)
            ASSERT_EQ (list.getNode (n)->getStart(), list.getNode (n - 1)->getEnd()) << "after insertion " << i;

        // The midpoint must hit the node just inserted, whatever older nodes it cut or covered.
        // Its bounds are compared exactly, as insertion may not move them.
        const auto* node = list.find ((a + b) * 0.5);
        ASSERT_NE (node, nullptr);
        EXPECT_EQ (node->value, i);
        EXPECT_EQ (node->getStart(), a);
        EXPECT_EQ (node->getEnd(), b);
    }
    // The links are walked once, after the last insertion, not on every round.
    expectLinksMatchOrder (list);
}

TEST (SortedTimeRangeList, findTakesStartInclusiveAndEndExclusive)
{
    const auto list = makeList ({ { 0, 4, 1 }, { 4, 10, 2 } });

    // The shared boundary 4.0 belongs to the later node, and the final end 10.0 to none.
    struct Case
    {
        double time;
        int expected; // 0: none
    } const cases[] = { { 0.0, 1 }, { 3.999, 1 }, { 4.0, 2 }, { 9.999, 2 }, { 10.0, 0 }, { -0.1, 0 }, { 1.0e9, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.time);
        const auto* node = list.find (c.time);
        // A null result is mapped to 0, which works because no node in the list carries that
        // value.
        EXPECT_EQ (node != nullptr ? node->value : 0, c.expected);
    }

    // An empty list has nothing to return. In the next check start and end are both 1.0, so a
    // start-inclusive, end-exclusive test admits no time at all.
    EXPECT_EQ (List().find (0.0), nullptr);
    EXPECT_EQ (makeList ({ { 1, 1, 1 } }).find (1.0), nullptr) << "an empty node is never found";
}

TEST (SortedTimeRangeList, forEachNodeOverlappingVisitsWhatARangeOverlaps)
{
    // Touching is not overlapping: for [2, 7) node 1 ends at 2 and node 5 starts at 7, so only 2,
    // 3 and 4 are visited. The empty range at 5.0 sits between nodes 3 and 4 and meets neither.
    struct Case
    {
        const char* name;
        juce::Range<double> range;
        std::vector<int> visited;
    } const cases[] = {
        { "inside one node", { 2.5, 2.6 }, { 2 } },
        { "across nodes, the touching ones left out", { 2.0, 7.0 }, { 2, 3, 4 } },
        { "on a boundary", { 5.0, 5.0 }, {} },
        { "before the first", { -3.0, -1.0 }, {} },
        { "around the gap", { 8.5, 12.5 }, { 5, 6 } },
        { "in the gap", { 9.1, 11.9 }, {} },
        { "beyond the last", { 20.0, 30.0 }, {} },
        { "all", { -1.0e9, 1.0e9 }, { 1, 2, 3, 4, 5, 6 } },
    };

    // Values number the nodes in time order, and nothing covers [9, 12), which the gap cases
    // depend on.
    const auto list = makeList ({ { 0, 2, 1 }, { 2, 3, 2 }, { 3, 5, 3 }, { 5, 7, 4 }, { 7, 9, 5 }, { 12, 13, 6 } });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<int> visited, expected;
        list.forEachNodeOverlapping (c.range, [&] (const List::Node& n) { visited.push_back (n.value); });
        // Second source of truth: a full walk filtered by List::overlaps. It ties the range visit
        // to that predicate, so changing the rule in just one of them fails here even if the table
        // is edited to match.
        list.forEachNode ([&] (const List::Node& n)
        {
            if (List::overlaps (n, c.range))
                expected.push_back (n.value);
        });
        EXPECT_EQ (visited, c.visited);
        EXPECT_EQ (visited, expected) << "the same nodes as a walk over the whole list";
    }
}

TEST (SortedTimeRangeList, insertNodesReplacesOnlyWhatLiesUnderNewNodes)
{
    // Old nodes are cut or deleted only beneath the new ones, and the remaining pieces keep their
    // value: adding [2, 3) and [5, 6) to [0, 10) leaves value 1 on [0, 2), [3, 5) and [6, 10). The
    // new nodes in these rows are in time order and do not overlap one another; other input is not
    // covered by this test.
    struct Case
    {
        const char* name;
        std::vector<Span> before, added, after;
    } const cases[] = {
        { "inside one node", { { 0, 10, 1 } }, { { 2, 3, 9 } }, { { 0, 2, 1 }, { 2, 3, 9 }, { 3, 10, 1 } } },
        { "after the end leaves the gap", { { 0, 10, 1 } }, { { 12, 13, 9 } }, { { 0, 10, 1 }, { 12, 13, 9 } } },
        { "before the start leaves the gap", { { 5, 10, 1 } }, { { 1, 2, 9 } }, { { 1, 2, 9 }, { 5, 10, 1 } } },
        { "two new nodes in one old one",
          { { 0, 10, 1 } },
          { { 2, 3, 8 }, { 5, 6, 9 } },
          { { 0, 2, 1 }, { 2, 3, 8 }, { 3, 5, 1 }, { 5, 6, 9 }, { 6, 10, 1 } } },
        { "across boundaries, covered nodes deleted",
          { { 0, 2, 1 }, { 2, 4, 2 }, { 4, 6, 3 }, { 6, 10, 4 } },
          { { 1, 7, 9 } },
          { { 0, 1, 1 }, { 1, 7, 9 }, { 7, 10, 4 } } },
        { "exactly over nodes", { { 0, 2, 1 }, { 2, 4, 2 } }, { { 0, 2, 8 }, { 2, 4, 9 } }, { { 0, 2, 8 }, { 2, 4, 9 } } },
        { "into an empty list", {}, { { 1, 2, 9 } }, { { 1, 2, 9 } } },
        { "nothing added", { { 0, 10, 1 } }, {}, { { 0, 10, 1 } } },
        { "an empty new node covers nothing",
          { { 0, 10, 1 } },
          { { 2, 3, 8 }, { 3, 3, 7 }, { 3, 4, 9 } },
          { { 0, 2, 1 }, { 2, 3, 8 }, { 3, 4, 9 }, { 4, 10, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto list = fromSpans (c.before);
        std::vector<List::NodePtr> added;
        for (const auto& s : c.added)
            added.push_back (List::makeNode (s.value, { s.start, s.end }));

        // The whole batch is handed over, so added must not be used after this call.
        list.insertNodes (std::move (added));
        expectSpans (list, c.after);
        expectLinksMatchOrder (list);
    }
}

TEST (SortedTimeRangeList, addOtherCopiesFilteredOrOverlappingNodes)
{
    // Values 1 and 2 alternate here, so filtering by value picks separate nodes and the base list
    // must show through between them.
    const auto other = makeList ({ { 0, 2, 1 }, { 2, 3, 2 }, { 3, 6, 1 }, { 6, 8, 2 } });

    // The base value 0 does not occur in other, which makes copied nodes and remains of the base
    // distinguishable.
    auto filtered = makeList ({ { 0, 10, 0 } });
    filtered.addOtherIf (other, [] (const List::Node& n) { return n.value == 2; });
    expectSpans (filtered, { { 0, 2, 0 }, { 2, 3, 2 }, { 3, 6, 0 }, { 6, 8, 2 }, { 8, 10, 0 } });

    // Nodes that only touch the range are not copied; overlapping ones keep their whole range.
    auto ranged = makeList ({ { 0, 10, 0 } });
    // The range overlaps [2, 3) and [3, 6). Both arrive uncut, so the base is replaced over [2, 6)
    // rather than just over [2.5, 3.5).
    ranged.addOtherInRange (other, { 2.5, 3.5 });
    expectSpans (ranged, { { 0, 2, 0 }, { 2, 3, 2 }, { 3, 6, 1 }, { 6, 10, 0 } });

    // The range starts where [2, 3) ends, so that node stays out, while an overlap of 1.0e-9 is
    // enough to bring in [3, 6) whole.
    auto touching = makeList ({ { 0, 10, 0 } });
    touching.addOtherInRange (other, { 3.0, 3.0 + 1.0e-9 });
    expectSpans (touching, { { 0, 3, 0 }, { 3, 6, 1 }, { 6, 10, 0 } });

    // The source list is left as it was.
    expectSpans (other, { { 0, 2, 1 }, { 2, 3, 2 }, { 3, 6, 1 }, { 6, 8, 2 } });
}

TEST (SortedTimeRangeList, mergeAdjacentIfWalksBackwardsAndCombinesIntoThePredecessor)
{
    // The last node has value 1 as well, but the 2 before it keeps it from joining the first
    // three.
    auto list = makeList ({ { 0, 1, 1 }, { 1, 2, 1 }, { 2, 3, 1 }, { 3, 4, 2 }, { 4, 5, 1 } });

    // Records the arguments of each combine call, because the final list alone would not show the
    // order of the calls.
    std::vector<std::pair<int, int>> combined;
    // The predicate looks at the last digit, which combining leaves alone.
    list.mergeAdjacentIf ([] (const List::Node& p, const List::Node& n) { return p.value % 10 == n.value % 10; },
                          [&] (int& previous, const int& merged)
                          {
                              // Must come before the addition, so that the pair holds the
                              // predecessor's value as it was on entry.
                              combined.emplace_back (previous, merged);
                              // This formula depends on direction. Backwards gives 1 + 1 * 10 =
                              // 11, then 1 + 11 * 10 = 111; merging forwards would give 11 and
                              // then 11 + 10 = 21.
                              previous += merged * 10;
                          });

    // Backwards: [1,2) and [2,3) merge first, then [0,1) takes the merged node.
    expectSpans (list, { { 0, 3, 1 + 11 * 10 }, { 3, 4, 2 }, { 4, 5, 1 } });
    // The size is asserted first, as the next two lines index into the vector.
    ASSERT_EQ (combined.size(), 2u);
    EXPECT_EQ (combined[0], std::make_pair (1, 1));
    EXPECT_EQ (combined[1], std::make_pair (1, 11));
    expectLinksMatchOrder (list);
}

TEST (SortedTimeRangeList, fillGapsAddsFillerOverUncoveredStretches)
{
    // Filling only adds nodes: existing ones are neither trimmed to the range nor stretched. A gap
    // of 0.0000005 is left open, so gaps that small count as closed; the rows do not fix where
    // that tolerance ends.
    struct Case
    {
        const char* name;
        std::vector<Span> before;
        juce::Range<double> range;
        std::vector<Span> after;
    } const cases[] = {
        { "around one node", { { 2, 3, 1 } }, { 0, 10 }, { { 0, 2, 7 }, { 2, 3, 1 }, { 3, 10, 7 } } },
        { "empty list", {}, { 0, 5 }, { { 0, 5, 7 } } },
        { "between nodes", { { 0, 2, 1 }, { 4, 10, 2 } }, { 0, 10 }, { { 0, 2, 1 }, { 2, 4, 7 }, { 4, 10, 2 } } },
        { "a gap of half a microsecond stays", { { 0, 2, 1 }, { 2.0000005, 10, 2 } }, { 0, 10 }, { { 0, 2, 1 }, { 2.0000005, 10, 2 } } },
        { "no gap", { { 0, 10, 1 } }, { 0, 10 }, { { 0, 10, 1 } } },
        { "node past the range end is kept", { { 0, 12, 1 } }, { 0, 10 }, { { 0, 12, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto list = fromSpans (c.before);
        // 7 is the filler's value and occurs in no before list, so added nodes stand out in the
        // result.
        list.fillGaps (c.range, 7);
        expectSpans (list, c.after);
        expectLinksMatchOrder (list);
    }
}

TEST (SortedTimeRangeList, nodeAlignedRangeWidensUntilStable)
{
    const auto list = makeList ({ { 0, 2, 1 }, { 2, 3, 2 }, { 3, 10, 3 } });
    // This node straddles the boundary at 3 in the first list, which is what sets off the chain of
    // widening below.
    const auto other = makeList ({ { 2.8, 4, 1 } });

    // With no other lists, [2.5, 2.6) grows to the one node that contains it.
    EXPECT_EQ (list.getNodeAlignedRange ({ 2.5, 2.6 }, {}), juce::Range<double> (2, 3));
    // [2, 3) overlaps [2.8, 4), which widens to [2, 4), which then overlaps [3, 10).
    EXPECT_EQ (list.getNodeAlignedRange ({ 2.5, 2.6 }, { &other }), juce::Range<double> (2, 10));
    // A range that overlaps no node in either list comes back unchanged.
    EXPECT_EQ (list.getNodeAlignedRange ({ 20, 21 }, { &other }), juce::Range<double> (20, 21));
}

TEST (SortedTimeRangeList, equalsInRangeComparesOnlyOverlappingNodes)
{
    const auto a = makeList ({ { 0, 2, 1 }, { 2, 3, 2 }, { 3, 10, 3 } });

    // Nodes overlapping the range are compared whole, by value and bounds: in [1.5, 2.5) the
    // boundaries 2 and 2.1 differ. Bounds are compared with a tolerance, so a boundary one
    // floating-point step away still counts as equal. A value difference in [0, 2) goes unnoticed
    // when the range is [2.2, 2.8).
    struct Case
    {
        const char* name;
        List b;
        juce::Range<double> range;
        bool equal;
    } const cases[] = {
        { "same nodes", makeList ({ { 0, 2, 1 }, { 2, 3, 2 }, { 3, 10, 3 } }), { 0, 10 }, true },
        { "difference outside the range", makeList ({ { 0, 2, 5 }, { 2, 3, 2 }, { 3, 10, 3 } }), { 2.2, 2.8 }, true },
        { "different value inside", makeList ({ { 0, 2, 1 }, { 2, 3, 4 }, { 3, 10, 3 } }), { 2.2, 2.8 }, false },
        { "different boundary inside", makeList ({ { 0, 2.1, 1 }, { 2.1, 3, 2 }, { 3, 10, 3 } }), { 1.5, 2.5 }, false },
        { "boundary one step off", makeList ({ { 0, std::nextafter (2.0, 3.0), 1 }, { std::nextafter (2.0, 3.0), 3, 2 }, { 3, 10, 3 } }), { 0, 10 }, true },
        { "fewer nodes", makeList ({ { 0, 3, 1 }, { 3, 10, 3 } }), { 0, 10 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (a.equalsInRange (c.b, c.range), c.equal);
    }
}

TEST (SortedTimeRangeList, copiesAreIndependentAndRelinked)
{
    auto original = makeList ({ { 0, 2, 1 }, { 2, 10, 2 } });
    List copy (original);
    // Starts with a node of its own, so the assignment has to replace existing content as well as
    // copy.
    List assigned = makeList ({ { 0, 1, 5 } });
    assigned = original;
    const auto& alias = assigned;
    assigned = alias; // self-assignment keeps the nodes

    // Changing the source after copying turns it into [0, 1), [1, 3), [3, 10). Copies that shared
    // its nodes would change too.
    original.insert (List::makeNode (9, { 1, 3 }));

    for (const auto* list : { &copy, &assigned })
    {
        expectSpans (*list, { { 0, 2, 1 }, { 2, 10, 2 } });
        // Compares the links with the copy's own nodes, so links still pointing into the source
        // list would fail.
        expectLinksMatchOrder (*list);
        EXPECT_NE (list->getNode (0), original.getNode (0));
    }
}

TEST (SortedTimeRangeList, textFormListsNodesWithNeighbours)
{
    // Times are printed with two decimals, and the neighbours appear by value, not by index. The
    // first line has no prev and the last no next.
    const auto list = makeList ({ { 0, 1.5, 1 }, { 1.5, 10, 2 } });
    EXPECT_EQ (list.toString(),
               "SortedTimeRangeList:\n"
               "  [0]  (0.00 - 1.50) 1 next: 2\n"
               "  [1]  (1.50 - 10.00) 2 prev: 1\n");
}
