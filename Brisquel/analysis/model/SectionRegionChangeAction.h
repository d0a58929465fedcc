#pragma once

#include "SectionRegionLane.h"

#include <Brisquel/analysis/regions/SectionRegionList.h>

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class Analysable;

/** A whole user-edited region lane of an Analysable, undoable. Holds the analysable weakly:
    once it is gone, perform() and undo() change nothing and return false. Edits of one lane
    in a transaction coalesce into one step over the union of their ranges. */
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

    [[nodiscard]] juce::Range<double> getRange() const noexcept { return range; }

private:
    bool apply (const SectionRegionList& list);

    std::weak_ptr<Analysable> analysable;
    SectionRegionList before;
    SectionRegionList after;
    juce::Range<double> range;
    SectionRegionLane lane;
};
