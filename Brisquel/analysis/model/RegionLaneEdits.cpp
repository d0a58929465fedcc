/*
 * Compares, resets and rebuilds whole region lists. A comparison makes one difference pass in each
 * direction and unions the spans it finds. The rebuilding functions work on a copy: they turn
 * regions into Dynamics or clear their edits, put detected pieces back into the blanked stretches
 * where asked, and end with mergeLane, which joins neighbours that blanking and splitting leave
 * behind. The lane argument does nothing but pick that merge rule.
 */
#include "RegionLaneEdits.h"

#include <Brisquel/parameters/ProductParameters.h>

namespace
{
// Pieces this long or shorter are dropped, so rounding at region bounds leaves no slivers in a
// list.
constexpr double minimumSpan = 0.000001;
const juce::Identifier plosiveUserAdded ("PlosiveUserAdded");
const juce::Identifier plosiveEnabled ("PlosiveEnabled");
const juce::Identifier plosiveStrength ("PlosiveStrength");

bool isDynamics (const SectionRegion& region) { return region.section == &bq_sections::dynamics; }

void widen (std::optional<juce::Range<double>>& result, juce::Range<double> span)
{
    // The first span is taken as it is: a union with a default range would stretch the result down
    // to 0.
    result = result.has_value() ? result->getUnionWith (span) : span;
}

void collectDifferences (const SectionRegionList& from, const SectionRegionList& against, const RegionFilter& filter,
                         std::optional<juce::Range<double>>& result)
{
    from.forEachNode ([&] (const SectionRegionList::Node& node)
    {
        if (filter && ! filter (node.value))
            return;

        // The midpoint keeps the lookup away from bounds, where two neighbours meet. A split also
        // counts as a difference: 0-4 against 0-2 and 2-4 finds one of the halves, whose bounds do
        // not match.
        const auto* match = against.find (node.getStart() + node.getLength() * 0.5);
        if (match == nullptr || ! juce::approximatelyEqual (match->getStart(), node.getStart())
            || ! juce::approximatelyEqual (match->getEnd(), node.getEnd()) || ! (match->value == node.value))
            widen (result, node.range);
    });
}

juce::Range<double> clipped (juce::Range<double> span, juce::Range<double> range)
{
    const auto start = juce::jmax (span.getStart(), range.getStart());
    // The end never falls below the start, so separate ranges give an empty one: 1-2 clipped to
    // 5-8 is 5-5.
    return { start, juce::jmax (start, juce::jmin (span.getEnd(), range.getEnd())) };
}

bool overlapsRange (const SectionRegionList::Node& node, juce::Range<double> range)
{
    // Strict comparisons: 0-2 and 2-4 only touch and do not overlap.
    return node.getEnd() > range.getStart() && range.getEnd() > node.getStart();
}
} // namespace

std::optional<juce::Range<double>> getChangedRange (const SectionRegionList& a, const SectionRegionList& b, const RegionFilter& filter)
{
    std::optional<juce::Range<double>> result;
    // A pass sees only regions of its first list, so both orders are needed. A region that passes
    // the filter in just one of the lists is caught by the pass over that list.
    collectDifferences (a, b, filter, result);
    collectDifferences (b, a, filter, result);
    return result;
}

bool isUserAddedRegion (const SectionRegion& region)
{
    if (region.isSibilance())
        return region.isSibilanceUserAdded();
    if (region.isPlosive())
        return static_cast<bool> (region.getDataProperty (plosiveUserAdded, false));
    return false;
}

// The user-added mark of a plosive is kept, so a caller that wants added regions gone has to test
// isUserAddedRegion first, as withoutUserEdits does.
void resetRegionUserEdits (SectionRegion& region)
{
    if (region.isSibilance())
        region.resetSibilanceEdits();
    if (region.isPlosive())
    {
        region.removeDataProperty (plosiveEnabled);
        region.removeDataProperty (plosiveStrength);
    }
    if (! region.isSibilance())
        region.resetUserGain();
    region.setLeftAlone (false);
}

void mergeLane (SectionRegionList& list, SectionRegionLane lane)
{
    if (lane == SectionRegionLane::Main)
        list.mergeAdjacentLabelsWithSameName();
    else
        list.mergeAdjacentIf ([] (const SectionRegionList::Node& a, const SectionRegionList::Node& b)
                              { return isDynamics (a.value) && isDynamics (b.value); });
}

SectionRegionList withoutUserEdits (SectionRegionList list, SectionRegionLane lane)
{
    list.forEachNode ([] (SectionRegionList::Node& node)
    {
        // An added region has no detected state to return to, so its whole value is replaced. The
        // node keeps its range, which leaves no hole in the lane.
        if (isUserAddedRegion (node.value))
            node.value = SectionRegion (&bq_sections::dynamics);
        else
            resetRegionUserEdits (node.value);
    });
    mergeLane (list, lane);
    return list;
}

SectionRegionList restoreDetectedSections (const SectionRegionList& edited, const SectionRegionList& detected,
                                           const juce::Array<const ParameterSection*>& sections, juce::Range<double> range,
                                           SectionRegionLane lane)
{
    // A copy, because the lookups further down still need `edited` as it was before the blanking.
    SectionRegionList result (edited);

    std::vector<SectionRegionList::NodePtr> blanks;
    edited.forEachNode ([&] (const SectionRegionList::Node& node)
    {
        if (! overlapsRange (node, range) || ! sections.contains (node.value.section))
            return;
        const auto span = clipped (node.range, range);
        if (span.getLength() > minimumSpan)
            blanks.push_back (SectionRegionList::makeNode (SectionRegion (&bq_sections::dynamics), span));
    });
    result.insertNodes (std::move (blanks));

    // Collected first and inserted after the walk, since the pieces come from walking `result`
    // itself.
    std::vector<SectionRegionList::NodePtr> restored;
    detected.forEachNode ([&] (const SectionRegionList::Node& node)
    {
        if (! overlapsRange (node, range) || ! sections.contains (node.value.section))
            return;
        const auto span = clipped (node.range, range);
        if (span.getLength() <= minimumSpan)
            return;

        auto value = node.value;
        // Where the edited list still has this region with the same bounds, its own value is used
        // with the user edits cleared, so whatever resetRegionUserEdits leaves alone survives. The
        // bounds compared are those of the whole regions, not of the clipped span.
        if (const auto* current = edited.find (span.getStart() + span.getLength() * 0.5);
            current != nullptr && current->value.section == node.value.section && ! isUserAddedRegion (current->value)
            && juce::approximatelyEqual (current->getStart(), node.getStart())
            && juce::approximatelyEqual (current->getEnd(), node.getEnd()))
        {
            value = current->value;
            resetRegionUserEdits (value);
        }

        // Only Dynamics gives way. With a detected region 2-8 over Dynamics 0-4, another section
        // 4-6 and Dynamics 6-10, the pieces are 2-4 and 6-8, and 4-6 stays.
        result.forEachNode ([&] (const SectionRegionList::Node& target)
        {
            if (! isDynamics (target.value) || ! overlapsRange (target, span))
                return;
            const auto piece = clipped (target.range, span);
            if (piece.getLength() > minimumSpan)
                restored.push_back (SectionRegionList::makeNode (value, piece));
        });
    });
    result.insertNodes (std::move (restored));

    mergeLane (result, lane);
    return result;
}
