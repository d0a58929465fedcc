#pragma once

#include "SectionRegion.h"

#include <qv_data_structures/qv_data_structures.h>

#include <memory>

namespace qv_sedtools
{
class LabelLane;
}

namespace brisquel
{
class SectionRegionList;
}

/** A region lane: a time line (seconds) cut into consecutive ranges, each a SectionRegion.

    Inserting a node makes its neighbours touch it, so a lane initialised as one region over
    the whole recording stays a gap-free partition. The list has no lock; whoever owns the
    lane serialises access to it.
*/
class SectionRegionList : public qv_data_structures::SortedTimeRangeList<SectionRegion>
{
public:
    using Base = qv_data_structures::SortedTimeRangeList<SectionRegion>;

    SectionRegionList() = default;

    /** One region per label whose name is a section name, over [label start, next label's
        start or endTime); labels of unknown sections are logged and skipped, and their
        time goes to the region before them. A null lane gives an empty list. */
    SectionRegionList (const std::shared_ptr<qv_sedtools::LabelLane>& lane, double endTime);

    /** Merged nodes average their analysis gains. */
    void mergeAdjacentIf (const NodePredicate& predicate);
    /** Neighbours with the same section name, except after a Sibilance region. */
    void mergeAdjacentLabelsWithSameName();

    /** Copies of the nodes of other whose section name is in names (all when names is
        empty), laid over this list. */
    void addOther (const SectionRegionList& other, const juce::StringArray& names);

    /** Logs one line when the lane breaks its rules (order, empty regions, neighbours of the
        same name other than sibilants and plosives): how many nodes break each rule and the
        first node that breaks one. The same line is not logged again for this lane (or a copy
        of it) until what it reports changes. Changes no node. */
    void checkValidState() const;

    void toProto (brisquel::SectionRegionList& message) const;
    /** Replaces the nodes with the stored entries, in the stored order (not sorted, not
        trimmed; an end before its start is raised to it). */
    void fromProto (const brisquel::SectionRegionList& message);

protected:
    juce::String valueToString (const SectionRegion& value) const override { return value.toString(); }

private:
    mutable juce::String lastReport; // the last line checkValidState() logged
};
