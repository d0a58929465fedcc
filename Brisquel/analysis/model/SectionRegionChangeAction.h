#pragma once

#include "SectionRegionLane.h"

#include <Brisquel/analysis/regions/SectionRegionList.h>

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>

class Analysable;

/** Whole user-edited region lanes of an Analysable, undoable. Holds the analysable weakly:
    once it is gone, perform() and undo() change nothing and return false. Edits of one
    analysable in a transaction coalesce into one step: per lane over the union of their
    ranges, and edits of the other lane join the same action, so a drag that writes both
    lanes on every move still leaves one action instead of one per move. */
class SectionRegionChangeAction : public juce::UndoableAction
{
public:
    SectionRegionChangeAction (std::weak_ptr<Analysable> analysable, SectionRegionList before, SectionRegionList after,
                               juce::Range<double> range, SectionRegionLane lane);
    /** `before` is a copy of the analysable's current edited list of the lane. */
    SectionRegionChangeAction (std::weak_ptr<Analysable> analysable, SectionRegionList after,
                               juce::Range<double> range, SectionRegionLane lane);

    bool perform() override;
    bool undo() override;
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* nextAction) override;

    /** The changed range of the lane the action was made for (of both lanes once coalesced). */
    [[nodiscard]] juce::Range<double> getRange() const noexcept;

private:
    struct LaneChange
    {
        SectionRegionList before;
        SectionRegionList after;
        juce::Range<double> range;
    };

    bool apply (bool forward);

    std::weak_ptr<Analysable> analysable;
    std::optional<LaneChange> changes[2]; // by SectionRegionLane
};
