#pragma once

#include "Label.h"

#include <memory>

namespace qv_sedtools
{
class LabelLane;

/** Hears about changes of a label lane. Held weakly by the lane: a listener may die
    without removing itself. */
class LabelLaneListener
{
public:
    virtual ~LabelLaneListener() = default;

    /** Labels were added, removed or reordered. */
    virtual void laneLayoutChanged (std::shared_ptr<LabelLane> lane) { juce::ignoreUnused (lane); }

    /** One label changed in place. */
    virtual void labelChanged (std::shared_ptr<LabelLane> lane, const Label& before, const Label& after)
    {
        juce::ignoreUnused (lane, before, after);
    }

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (LabelLaneListener)
};
} // namespace qv_sedtools
