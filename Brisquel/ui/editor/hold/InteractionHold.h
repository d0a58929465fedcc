#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace bq_ui
{
/** A component that pauses work changing the model while the user is in a gesture.
    Holds are counted; cancelling them invalidates every handle taken before, so a late
    release can never end a newer gesture's hold. [message thread] */
class InteractionHoldTarget
{
public:
    virtual ~InteractionHoldTarget();

    /** Called on the first hold (true) and when the last one ends or all are cancelled (false). */
    virtual void interactionHoldChanged (bool held) = 0;

    /** Counts one hold; returns the generation to end it with. */
    int beginHold();
    /** Ends one hold taken in the given generation; stale generations are ignored. */
    void endHold (int holdGeneration);
    /** Ends every hold at once. */
    void cancelHolds();
    /** Cuts every handle off this target, then cancels the holds. */
    void detachHolds();

    bool isHeld() const noexcept { return holdCount > 0; }
    int getHoldCount() const noexcept { return holdCount; }
    /** High-resolution milliseconds at which the current hold began. */
    double getHeldSinceMs() const noexcept { return heldSinceMs; }

private:
    friend class InteractionHold;

    int holdCount = 0;
    int generation = 0;
    double heldSinceMs = 0.0;
    JUCE_DECLARE_WEAK_REFERENCEABLE (InteractionHoldTarget)
};

/** One hold on the target enclosing a component, ended when released, moved over or destroyed. */
class InteractionHold
{
public:
    InteractionHold() = default;
    ~InteractionHold();

    InteractionHold (InteractionHold&& other) noexcept;
    InteractionHold& operator= (InteractionHold&& other) noexcept;
    InteractionHold (const InteractionHold&) = delete;
    InteractionHold& operator= (const InteractionHold&) = delete;

    /** A hold on the component itself or its nearest ancestor that is a target; empty when none is. */
    static InteractionHold acquire (juce::Component& component);

    void release();
    bool isEmpty() const { return target == nullptr; }

private:
    juce::WeakReference<InteractionHoldTarget> target;
    int generation = 0;
};
} // namespace bq_ui
