/*
 * Builds region lanes from detected labels, merges and overlays them, reports broken ones and
 * converts them to and from their protobuf message. Splitting, trimming and linking of nodes are
 * left to the base list. Building from labels goes through insert(), which keeps neighbours
 * touching, while reading a message appends the nodes as stored, so a read lane can hold gaps,
 * overlaps or empty regions, which checkValidState() reports but leaves in place.
 */
#include "SectionRegionList.h"

#include <Brisquel/parameters/ParameterSection.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <proto/brisquel_state.pb.h>
#include <qv_sedtools/qv_sedtools.h>
#include <qv_util/qv_util.h>

SectionRegionList::SectionRegionList (const std::shared_ptr<qv_sedtools::LabelLane>& lane, double endTime)
{
    if (lane == nullptr)
        return;

    const auto& labels = lane->getLabels();
    for (int i = 0; i < labels.size(); ++i)
    {
        const auto& label = labels.getReference (i);
        const auto start = label.startSec;
        // With Gate at 0, Whistle at 2, Breath at 3 and endTime 5, Gate goes in as [0, 2), Whistle
        // is skipped and Breath goes in as [3, 5), which stretches Gate to 3.
        const auto end = i + 1 < labels.size() ? labels.getReference (i + 1).startSec : endTime;

        // Drops a label that starts together with the next one, or a last label at or past
        // endTime. The negated form also drops NaN times, since every comparison with NaN is
        // false.
        if (! (start < end))
            continue;

        const auto* section = ParameterSection::getByName (label.name);
        if (section == nullptr)
        {
            qv_util::logWarning ("SectionRegionList::SectionRegionList - Unknown section name: " + label.name + ", skipping.");
            continue;
        }

        insert (makeNode (SectionRegion (section), { start, juce::jmax (end, start) }));
    }
}

void SectionRegionList::mergeAdjacentIf (const NodePredicate& predicate)
{
    // The average is taken pair by pair, so with three or more regions the order of merging
    // affects the resulting gain.
    Base::mergeAdjacentIf (predicate, [] (SectionRegion& previous, const SectionRegion& merged)
                           { previous.averageAnalysisGainWith (merged); });
}

void SectionRegionList::mergeAdjacentLabelsWithSameName()
{
    mergeAdjacentIf ([] (const Node& previous, const Node& node)
                     { return previous.value.getName() == node.value.getName() && ! previous.value.isSibilance(); });
}

void SectionRegionList::addOther (const SectionRegionList& other, const juce::StringArray& names)
{
    addOtherIf (other, [&names] (const Node& node) { return names.isEmpty() || names.contains (node.value.getName()); });
}

void SectionRegionList::checkValidState() const
{
    int unsorted = 0, empty = 0, sameName = 0;
    int first = -1;
    const auto offends = [&first] (int index, int& count)
    {
        ++count;
        if (first < 0 || index < first)
            first = index;
    };

    for (int i = 0; i < size(); ++i)
    {
        const auto* node = getNode (i);
        if (node->getStart() == node->getEnd())
            offends (i, empty);

        if (i == 0)
            continue;

        const auto* previous = getNode (i - 1);
        const bool touches = juce::approximatelyEqual (node->getStart(), previous->getEnd());
        // Node 1 is exempt, so an empty first region is counted as empty only and does not also
        // make its successor unsorted.
        const bool startsLater = i < 2 || node->getStart() > previous->getStart();
        if (! touches || ! startsLater)
            offends (i, unsorted);

        if (node->value.getName() == previous->value.getName() && ! node->value.isSibilance() && ! node->value.isPlosive())
            offends (i, sameName);
    }

    if (first < 0)
    {
        // A valid lane forgets its last line, so a fault that goes away and comes back is logged
        // again.
        lastReport.clear();
        return;
    }

    // One short line, never the list itself: a long lane has thousands of nodes, and the same
    // fault found again in an unchanged (or copied) lane is not logged twice.
    const auto* node = getNode (first);
    const auto report = "SectionRegionList::checkValidState - " + juce::String (size()) + " regions: " + juce::String (unsorted)
                        + " not sorted, " + juce::String (empty) + " empty, " + juce::String (sameName)
                        + " next to one of the same name; first at [" + juce::String (first) + "] ("
                        + juce::String (node->getStart(), 6) + " - " + juce::String (node->getEnd(), 6) + ") " + node->value.getName();
    if (report == lastReport)
        return;

    lastReport = report;
    qv_util::logError (report);
}

void SectionRegionList::toProto (brisquel::SectionRegionList& message) const
{
    forEachNode ([&message] (const Node& node)
                 {
                     auto* entry = message.add_entries();
                     node.value.toProto (*entry->mutable_region());
                     entry->set_start_seconds (node.getStart());
                     entry->set_end_seconds (node.getEnd());
                 });
}

void SectionRegionList::fromProto (const brisquel::SectionRegionList& message)
{
    clear();

    for (const auto& entry : message.entries())
    {
        SectionRegion region;
        region.fromProto (entry.region()); // an absent region reads as the empty message

        const auto start = entry.start_seconds();
        // insert() would trim or split nodes already read wherever stored ranges overlap.
        appendUnchecked (makeNode (std::move (region), { start, juce::jmax (entry.end_seconds(), start) }));
    }
}
