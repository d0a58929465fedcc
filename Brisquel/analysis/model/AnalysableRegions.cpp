// The analysable's two region lanes: filling, user edits through the undo manager, restoring
// detected sections and taking the processing's results.
#include "Analysable.h"
#include "RegionLaneEdits.h"
#include "SectionRegionChangeAction.h"

#include <functional>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processing/plosive/PlosiveRegions.h>

#include <limits>

namespace
{
// In seconds, like the region ranges. A plosive change at 1.00 to 1.20 is reported as 0.95 to
// 1.25.
constexpr double plosiveMargin = 0.05;

// No value means that no plosive was touched, and gives the empty range [0, 0].
juce::Range<double> plosiveReportRange (std::optional<juce::Range<double>> changed)
{
    if (! changed.has_value())
        return {};
    const auto start = changed->getStart() - plosiveMargin;
    return { start, juce::jmax (changed->getEnd() + plosiveMargin, start) };
}
} // namespace

// Index 0 is the main lane and 1 the plosive lane. All four accessors must keep this same mapping.
SectionRegionList& Analysable::editedList (SectionRegionLane lane) noexcept
{
    return editedRegions[lane == SectionRegionLane::Plosive ? 1 : 0];
}

SectionRegionList& Analysable::detectedList (SectionRegionLane lane) noexcept
{
    return detectedRegions[lane == SectionRegionLane::Plosive ? 1 : 0];
}

const SectionRegionList& Analysable::getEditedRegions (SectionRegionLane lane) const noexcept
{
    return editedRegions[lane == SectionRegionLane::Plosive ? 1 : 0];
}

const SectionRegionList& Analysable::getDetectedRegions (SectionRegionLane lane) const noexcept
{
    return detectedRegions[lane == SectionRegionLane::Plosive ? 1 : 0];
}

void Analysable::initialiseSectionRegions()
{
    if (sampleRate <= 0.0 || lengthInSamples <= 0)
        return;

    const juce::Range<double> whole (0.0, juce::jmax (0.0, getLengthInSeconds()));
    // Only the main lane gets its base region here, in both lists. An empty plosive lane gets one
    // from setSectionRegion at the first edit.
    for (auto* list : { &editedList (SectionRegionLane::Main), &detectedList (SectionRegionLane::Main) })
    {
        list->fillGaps (whole, SectionRegion (&bq_sections::dynamics));
        list->mergeAdjacentLabelsWithSameName();
    }
}

// Shared last step of the user edits. `range` is what the undo action carries as the changed
// stretch; it has no part in which regions are stored.
void Analysable::commitEditedSectionRegions (SectionRegionList list, juce::Range<double> range, SectionRegionLane lane)
{
    list.checkValidState();

    if (auto undoManager = getUndoManager())
    {
        // The action refers to this object weakly, so the object must already be owned by a
        // shared_ptr. The check comes before the action is created and the list moved into it.
        if (weak_from_this().expired())
            throw std::bad_weak_ptr();
        undoManager->perform (new SectionRegionChangeAction (weak_from_this(), std::move (list), range, lane));
        return;
    }
    // Without an undo manager the lane is replaced directly and the range goes unused.
    editedList (lane) = std::move (list);
}

bool Analysable::setEditedSectionRegions (SectionRegionList list, SectionRegionLane lane)
{
    // This comparison covers all regions and alone decides whether anything is committed; the
    // plosive comparison below only narrows the reported range.
    const auto changed = getChangedRange (editedList (lane), list, {});
    if (! changed.has_value())
        return false;

    auto range = *changed;
    // Must run before `list` is moved away. A change that touches no plosive still gets committed,
    // with an empty range.
    if (lane == SectionRegionLane::Plosive)
        range = plosiveReportRange (getChangedRange (editedList (lane), list, [] (const SectionRegion& r) { return r.isPlosive(); }));

    commitEditedSectionRegions (std::move (list), range, lane);
    return true;
}

void Analysable::setSectionRegion (SectionRegionList::NodePtr node, SectionRegionLane lane)
{
    // A node of no length would cover nothing, so it is dropped like a null one.
    if (node == nullptr || std::equal_to<double>() (node->getStart(), node->getEnd()))
        return;

    auto& current = editedList (lane);
    // The base region goes straight into the live lane, before the copy below is taken, so the
    // committed list already contains it. The minimum of 0.01 s keeps it from being empty.
    if (lane == SectionRegionLane::Plosive && current.isEmpty() && sampleRate > 0.0)
        current.insert (SectionRegionList::makeNode (SectionRegion (&bq_sections::dynamics),
                                                     { 0.0, juce::jmax (getLengthInSeconds(), 0.01) }));

    const auto nodeRange = node->range;
    // Strict comparisons: regions that only touch, such as 1 to 2 and 2 to 3, do not overlap.
    const auto overlaps = [&nodeRange] (const SectionRegionList::Node& r)
    { return r.getEnd() > nodeRange.getStart() && nodeRange.getEnd() > r.getStart(); };

    // Grows to the full extent of every region the node cuts into: a node at 2 to 3 over a region
    // at 1 to 2.5 gives 1 to 3.
    auto affected = nodeRange;
    current.forEachNode ([&] (const SectionRegionList::Node& r)
    {
        if (overlaps (r))
            affected = affected.getUnionWith (r.range);
    });

    // The union above would be far too wide here, since the base region can span the whole file.
    // With a base of 0 to 60, a plosive set at 10.0 to 10.1 would report 0 to 60; counting
    // plosives only, it reports 9.95 to 10.15.
    if (lane == SectionRegionLane::Plosive)
    {
        std::optional<juce::Range<double>> plosives;
        if (node->value.isPlosive())
            plosives = nodeRange;
        // Plosives that the node covers count too, so that replacing one with another section
        // still reports its stretch.
        current.forEachNode ([&] (const SectionRegionList::Node& r)
        {
            if (r.value.isPlosive() && overlaps (r))
                plosives = plosives.has_value() ? plosives->getUnionWith (r.range) : r.range;
        });
        affected = plosiveReportRange (plosives);
    }

    // The edit is made on a copy, so the live lane changes only through the commit. The node's
    // range and type were read above because the next line moves it away.
    SectionRegionList copy (current);
    copy.insert (std::move (node));
    mergeLane (copy, lane);
    commitEditedSectionRegions (std::move (copy), affected, lane);
}

void Analysable::removeSectionRegion (const SectionRegionList::Node& node, SectionRegionLane lane)
{
    auto value = node.value;
    // Removing means laying the base section over the same range; the value's other fields are
    // kept.
    value.section = &bq_sections::dynamics;
    setSectionRegion (SectionRegionList::makeNode (std::move (value), node.range), lane);
}

void Analysable::restoreDetectedSections (const juce::Array<const ParameterSection*>& sections)
{
    for (auto lane : { SectionRegionLane::Main, SectionRegionLane::Plosive })
    {
        juce::Array<const ParameterSection*> laneSections;
        // The lowend section belongs to the plosive lane and all others to the main lane. Asking
        // for lowend and sibilance together therefore restores both lanes, each with a commit of
        // its own.
        for (const auto* section : sections)
            if ((section == &bq_sections::lowend) == (lane == SectionRegionLane::Plosive))
                laneSections.add (section);

        if (laneSections.isEmpty() || editedList (lane).isEmpty())
            continue;

        // The leading :: picks the free function, which the member of the same name would
        // otherwise hide. The open-ended range covers the whole lane.
        auto restored = ::restoreDetectedSections (editedList (lane), detectedList (lane), laneSections,
                                                   { 0.0, std::numeric_limits<double>::max() }, lane);
        if (const auto range = getChangedRange (editedList (lane), restored, {}))
            commitEditedSectionRegions (std::move (restored), *range, lane);
    }
}

void Analysable::restoreDetectedSections (const ParameterSection& section)
{
    restoreDetectedSections (juce::Array<const ParameterSection*> { &section });
}

bool Analysable::updateDetectedSections (const SectionRegionList& expected, const SectionRegionList& regions,
                                         juce::Range<double> range, int mode)
{
    auto& edited = editedList (SectionRegionLane::Main);
    // The same widened range serves the comparison and the replacement, so only a stretch found
    // unchanged is overwritten.
    const auto widened = edited.getNodeAlignedRange (range, { &expected, &regions });

    // The user edited this stretch while the run was going: the run's regions are stale.
    if (! edited.equalsInRange (expected, widened))
        return false;

    // A run's results go into the lane directly, not through the undo manager.
    edited.addOtherInRange (regions, widened);
    edited.mergeAdjacentLabelsWithSameName();
    edited.checkValidState();

    auto& detected = detectedList (SectionRegionLane::Main);
    // Mode 1 takes all the run's regions into the detected lane and mode 2 only the sibilance
    // ones, both within the range as given, not the widened one. Any other mode leaves the
    // detected lane alone and still returns true.
    if (mode == 1)
    {
        detected.addOtherInRange (regions, range);
        detected.mergeAdjacentLabelsWithSameName();
    }
    else if (mode == 2)
    {
        detected = ::restoreDetectedSections (detected, regions, { &bq_sections::sibilance }, range, SectionRegionLane::Main);
    }
    return true;
}

void Analysable::mergeDetectedPlosives (const SectionRegionList& regions, juce::Range<double> range)
{
    // The same merge that the processing ran on its snapshot, so both agree.
    const auto coveredBefore = plosiveCoveredRanges;
    // When this merge reports no change, the detected lane is left as it is too.
    if (! plosive::addDetectedPlosives (editedList (SectionRegionLane::Plosive), plosiveCoveredRanges, regions, range,
                                        getLengthInSeconds()))
        return;

    editedList (SectionRegionLane::Plosive).checkValidState();
    // The first merge works on the member's covered ranges, so the detected lane is merged against
    // the ranges from before it. The copy keeps this second merge from touching the member.
    auto copy = coveredBefore;
    plosive::addDetectedPlosives (detectedList (SectionRegionLane::Plosive), copy, regions, range, getLengthInSeconds());
}

// Derives the detected lanes from the edited ones by taking the user's edits out; what the chosen
// detected lanes held before is overwritten.
void Analysable::rebuildDetectedLanes (bool main, bool plosive)
{
    if (main)
        detectedList (SectionRegionLane::Main) = withoutUserEdits (editedList (SectionRegionLane::Main), SectionRegionLane::Main);
    if (plosive)
        detectedList (SectionRegionLane::Plosive) = withoutUserEdits (editedList (SectionRegionLane::Plosive), SectionRegionLane::Plosive);
}
