/*
 * Checks how hold handles and their target stay in step: the target counts live handles and is
 * told only when it becomes held and when it stops being held. The tests release, cancel, move and
 * outlive handles, then read the recorded changes, where true and false must alternate.
 */
#include <Brisquel/ui/editor/hold/InteractionHold.h>

#include <gmock/gmock.h>

using bq_ui::InteractionHold;

namespace
{
struct Target : juce::Component, bq_ui::InteractionHoldTarget
{
    void interactionHoldChanged (bool held) override { changes.push_back (held); }
    std::vector<bool> changes;
};
} // namespace

TEST (InteractionHold, overlappingHoldsReportOnlyTheFirstAndTheLast)
{
    Target target;
    juce::Component middle, leaf;
    target.addChildComponent (middle);
    middle.addChildComponent (leaf);

    // The leaf is no target itself; the hold reaches the target two parents up.
    auto first = InteractionHold::acquire (leaf);
    auto second = InteractionHold::acquire (target);
    EXPECT_EQ (target.getHoldCount(), 2);
    EXPECT_GT (target.getHeldSinceMs(), 0.0);
    first.release();
    // A repeated release must not count again, or the second hold would be ended early.
    first.release();
    EXPECT_TRUE (first.isEmpty());
    EXPECT_EQ (target.changes, (std::vector<bool> { true }));
    second.release();
    EXPECT_EQ (target.changes, (std::vector<bool> { true, false }));
    EXPECT_FALSE (target.isHeld());
}

TEST (InteractionHold, cancelledHoldsLeaveOldHandlesHarmlessAndNewHoldsCounted)
{
    Target target;
    auto a = InteractionHold::acquire (target);
    auto b = InteractionHold::acquire (target);
    target.cancelHolds();
    // Taken before the cancelled handles are released, so a stale release that still counted would
    // bring this hold down to zero.
    auto fresh = InteractionHold::acquire (target);
    a.release();
    b.release();
    EXPECT_EQ (target.getHoldCount(), 1);
    fresh.release();
    EXPECT_EQ (target.changes, (std::vector<bool> { true, false, true, false }));
    EXPECT_EQ (target.getHoldCount(), 0);
}

TEST (InteractionHold, movingIntoAHeldHandleEndsItsOldHold)
{
    Target one, two;
    auto hold = InteractionHold::acquire (one);
    auto other = InteractionHold::acquire (two);
    hold = std::move (other);
    EXPECT_EQ (one.changes, (std::vector<bool> { true, false }));
    EXPECT_TRUE (other.isEmpty());
    InteractionHold moved (std::move (hold));
    EXPECT_TRUE (two.isHeld());
    // Moving a handle into itself must not release it.
    moved = std::move (moved);
    EXPECT_TRUE (two.isHeld());
}

TEST (InteractionHold, withoutATargetOrAfterItIsGoneNothingHappens)
{
    juce::Component orphan;
    EXPECT_TRUE (InteractionHold::acquire (orphan).isEmpty());

    InteractionHold late;
    {
        Target target;
        late = InteractionHold::acquire (target);
    }
    late.release();

    Target detached;
    auto cut = InteractionHold::acquire (detached);
    // The handle is emptied and the end reported once, so the release below adds nothing. The
    // target can still be held afterwards.
    detached.detachHolds();
    EXPECT_TRUE (cut.isEmpty());
    cut.release();
    EXPECT_EQ (detached.changes, (std::vector<bool> { true, false }));
    auto again = InteractionHold::acquire (detached);
    EXPECT_EQ (detached.getHoldCount(), 1);
}
