/*
 * Counts the holds on a target and notifies it when the count leaves zero or returns to it. A
 * handle finds its target by walking up the parents, remembers the generation it was given and
 * hands that back on release.
 */
#include "InteractionHold.h"

namespace bq_ui
{
InteractionHoldTarget::~InteractionHoldTarget()
{
    // No callback is sent from here: the derived part is already destroyed and
    // interactionHoldChanged is pure virtual in this class.
    masterReference.clear();
}

int InteractionHoldTarget::beginHold()
{
    if (holdCount++ == 0)
    {
        heldSinceMs = juce::Time::getMillisecondCounterHiRes();
        interactionHoldChanged (true);
    }
    return generation;
}

void InteractionHoldTarget::endHold (int holdGeneration)
{
    if (holdGeneration != generation || holdCount == 0)
        return;
    if (--holdCount == 0)
        interactionHoldChanged (false);
}

void InteractionHoldTarget::cancelHolds()
{
    if (holdCount == 0)
        return;
    // Two holds taken in generation 0 are void once this becomes 1: their later endHold (0)
    // returns early.
    ++generation;
    holdCount = 0;
    interactionHoldChanged (false);
}

void InteractionHoldTarget::detachHolds()
{
    masterReference.clear();
    cancelHolds();
}

InteractionHold::~InteractionHold()
{
    release();
}

InteractionHold::InteractionHold (InteractionHold&& other) noexcept
    : target (std::move (other.target)), generation (other.generation)
{
    other.target = nullptr;
}

InteractionHold& InteractionHold::operator= (InteractionHold&& other) noexcept
{
    if (this != &other)
    {
        // If both handles hold the same target, the count goes from 2 to 1 here, so the target
        // sees no gap.
        release();
        target = std::move (other.target);
        generation = other.generation;
        other.target = nullptr;
    }
    return *this;
}

InteractionHold InteractionHold::acquire (juce::Component& component)
{
    InteractionHold hold;
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (auto* found = dynamic_cast<InteractionHoldTarget*> (c))
        {
            hold.generation = found->beginHold();
            hold.target = found;
            break;
        }
    }
    return hold;
}

void InteractionHold::release()
{
    if (auto* t = target.get(); t != nullptr && t->generation == generation)
        t->endHold (generation);
    target = nullptr;
}
} // namespace bq_ui
