/*
 * Compares, searches and rebuilds lists of section regions for spot edits. Every region that is
 * not dynamics counts as a spot; dynamics fill the time between. getChangedSpotRanges finds the
 * stretches where two lists differ, and withRangesFrom can then copy such stretches from one list
 * into another, finishing with mergeLane. No state is kept between calls, and mergeLane alone
 * changes a list in place.
 */
#include "SpotEditor.h"

#include <Brisquel/parameters/ParameterSection.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <cmath>
#include <limits>

namespace spot::lanes
{
namespace
{
// Edges closer than this count as the same edge. It is far coarser than timesEqual, which forgives
// no more than rounding.
constexpr double edgeTolerance = 1.0e-6;

bool isDynamics (const SectionRegion& region) { return region.section == &bq_sections::dynamics; }
} // namespace

// The first test covers values at or next to zero, where a relative allowance shrinks to nothing.
// The second scales with size: near 10.0 it allows about 2.2e-15.
bool timesEqual (double a, double b) noexcept
{
    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<double>::min()
           || difference <= juce::jmax (std::abs (a), std::abs (b)) * std::numeric_limits<double>::epsilon();
}

// Nodes are compared pairwise by index, so lists that cover the same time but are cut differently
// are unequal.
bool listsEqual (const SectionRegionList& a, const SectionRegionList& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
    {
        const auto* x = a.getNode (i);
        const auto* y = b.getNode (i);
        if (! timesEqual (x->getStart(), y->getStart()) || ! timesEqual (x->getEnd(), y->getEnd()) || x->value != y->value)
            return false;
    }
    return true;
}

bool isSortedWithoutOverlaps (const SectionRegionList& lane)
{
    for (int i = 0; i < lane.size(); ++i)
    {
        const auto* node = lane.getNode (i);
        // Negated so that a NaN bound fails as well as an empty node.
        if (! (node->getStart() < node->getEnd()))
            return false;
        // Gaps between nodes pass; an overlap fails once it exceeds the tolerance.
        if (i > 0 && node->getStart() < lane.getNode (i - 1)->getEnd() - edgeTolerance)
            return false;
    }
    return true;
}

const SectionRegionList::Node* findNode (const SectionRegionList& lane, const Ref& ref)
{
    const auto* section = &getSection (ref.kind);
    // The middle is tried first because edges may have shifted slightly: a ref of 1.0-1.36 looks
    // at 1.18. If another kind lies there, the first overlapping node of the right kind is taken.
    if (const auto* node = lane.find (ref.range.getStart() + ref.range.getLength() * 0.5); node != nullptr && node->value.section == section)
        return node;

    const SectionRegionList::Node* found = nullptr;
    lane.forEachNodeOverlapping (ref.range, [&] (const SectionRegionList::Node& node)
    {
        if (found == nullptr && node.value.section == section)
            found = &node;
    });
    return found;
}

double snapToEdge (const SectionRegionList& lane, double t)
{
    auto result = t;
    lane.forEachNodeOverlapping ({ t - edgeTolerance, t + edgeTolerance }, [&] (const SectionRegionList::Node& node)
    {
        if (std::abs (node.getStart() - t) <= edgeTolerance)
            result = node.getStart();
        if (std::abs (node.getEnd() - t) <= edgeTolerance)
            result = node.getEnd();
    });
    return result;
}

juce::Range<double> getRangeJoinedWithSameKind (const SectionRegionList& lane, juce::Range<double> range, Kind kind,
                                                std::optional<SectionRegion>* first)
{
    // Pauses and breaths join spots that touch them; sibilants and pops only spots that
    // overlap them by more than the tolerance.
    const auto epsilon = (kind == Kind::Pause || kind == Kind::Breath) ? edgeTolerance : -edgeTolerance;
    const auto* section = &getSection (kind);
    auto reported = false;

    // Each pass tests nodes against the range of the pass before, so a chain joins link by link. A
    // breath range 0.8-1.0 beside breaths 1.0-1.2 and 1.2-1.4 grows to 1.2, then to 1.4, and the
    // third pass changes nothing and returns.
    for (;;)
    {
        auto grown = range;
        lane.forEachNodeOverlapping ({ range.getStart() - 2.0 * edgeTolerance, range.getEnd() + 2.0 * edgeTolerance },
                                     [&] (const SectionRegionList::Node& node)
        {
            if (node.value.section != section || node.getEnd() < range.getStart() - epsilon
                || node.getStart() > range.getEnd() + epsilon)
                return;

            grown = { juce::jmin (grown.getStart(), node.getStart()), juce::jmax (grown.getEnd(), node.getEnd()) };
            if (first != nullptr && ! reported)
            {
                *first = node.value;
                reported = true;
            }
        });

        if (grown == range)
            return range;
        range = grown;
    }
}

// Run in both directions, so a moved spot gives its old and its new range. A spot whose value
// alone changed is listed twice, and the result is not sorted by time.
std::vector<juce::Range<double>> getChangedSpotRanges (const SectionRegionList& a, const SectionRegionList& b)
{
    std::vector<juce::Range<double>> result;
    const auto collect = [&result] (const SectionRegionList& from, const SectionRegionList& other)
    {
        from.forEachNode ([&] (const SectionRegionList::Node& node)
        {
            if (isDynamics (node.value))
                return;
            const auto* match = other.find (node.getStart() + node.getLength() * 0.5);
            if (match == nullptr || ! timesEqual (match->getStart(), node.getStart())
                || ! timesEqual (match->getEnd(), node.getEnd()) || match->value != node.value)
                result.push_back (node.range);
        });
    };
    collect (a, b);
    collect (b, a);
    return result;
}

void mergeLane (SectionRegionList& lane, int laneNumber)
{
    // Outside lane 0 only neighbouring dynamics merge, so touching spots there keep their own
    // edges and values.
    if (laneNumber == 0)
        lane.mergeAdjacentLabelsWithSameName();
    else
        lane.mergeAdjacentIf ([] (const SectionRegionList::Node& previous, const SectionRegionList::Node& node)
                              { return isDynamics (previous.value) && isDynamics (node.value); });
}

SectionRegionList withRangesFrom (SectionRegionList base, const SectionRegionList& from,
                                  const std::vector<juce::Range<double>>& ranges, int laneNumber)
{
    for (const auto& range : ranges)
    {
        from.forEachNodeOverlapping (range, [&] (const SectionRegionList::Node& node)
        {
            const auto start = juce::jmax (range.getStart(), node.getStart());
            const auto end = juce::jmax (juce::jmin (range.getEnd(), node.getEnd()), start);
            if (end - start <= edgeTolerance)
                return;

            // Dynamics are clipped to the range so that they overwrite nothing outside it, while a
            // spot is inserted whole, even where it reaches past the range. For range 3.0-3.1,
            // dynamics of 1.4-4.0 write just 3.0-3.1.
            const auto target = isDynamics (node.value) ? juce::Range<double> (start, end) : node.range;
            base.insert (SectionRegionList::makeNode (node.value, target));
        });
    }
    mergeLane (base, laneNumber);
    return base;
}
} // namespace spot::lanes
