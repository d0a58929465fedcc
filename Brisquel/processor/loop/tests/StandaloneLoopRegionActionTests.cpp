/*
 * Drives loop changes through a real controller and compares its loop after perform, undo and
 * coalescing. An action takes the loop it will restore from the play-head state, not from the
 * controller's getters, so the tests that undo call reportPosition after updateLoop and before
 * building the action. The last test sends its loop through the request handler instead and
 * expects the undo manager to stay empty.
 */
#include <Brisquel/processor/loop/StandaloneLoopRegionAction.h>
#include <Brisquel/standalone/controller/StandaloneController.h>

#include <support/TempHome.h>

#include <qv_dsp/playback/PlayHeadState.h>

#include <gtest/gtest.h>

namespace
{
class StandaloneLoopRegionActionTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        qv_test::TempHomeTest::SetUp();
        controller = std::make_shared<StandaloneController>();
        controller->prepare ({ 48000.0, 512, 2 });
    }

    /** Makes the play-head state carry the controller's loop, as every rendered block does. */
    void reportPosition() { controller->getRequestHandler()->requestPosition (0.0); }

    struct Loop
    {
        bool enabled;
        double start, end;
    };

    Loop current() const { return { controller->isLoopEnabled(), controller->getLoopStart(), controller->getLoopEnd() }; }

    // The actions get only the raw pointer. They are locals of the test bodies, so this member
    // outlives them.
    std::shared_ptr<StandaloneController> controller;
};

void expectLoop (const StandaloneController& c, bool enabled, double start, double end)
{
    EXPECT_EQ (c.isLoopEnabled(), enabled);
    EXPECT_DOUBLE_EQ (c.getLoopStart(), start);
    EXPECT_DOUBLE_EQ (c.getLoopEnd(), end);
}
} // namespace

TEST_F (StandaloneLoopRegionActionTest, performAcceptsOnlyAnEndNotBeforeTheStart)
{
    struct Case
    {
        const char* name;
        double start, end;
        bool accepted;
    };
    const Case cases[] = {
        { "ordinary", 1.0, 2.0, true },
        { "empty loop", 1.5, 1.5, true },
        { "end before start", 2.0, 1.0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set afresh for each row, and different from every row in flag and range, so a refused
        // perform that wrote even one value would show. For 2.0 to 1.0 the loop must still be off,
        // 0.25 to 0.5.
        controller->updateLoop (false, 0.25, 0.5);
        StandaloneLoopRegionAction action (controller.get(), true, c.start, c.end);
        EXPECT_EQ (action.perform(), c.accepted);
        if (c.accepted)
            expectLoop (*controller, true, c.start, c.end);
        else
            expectLoop (*controller, false, 0.25, 0.5);
    }
}

TEST_F (StandaloneLoopRegionActionTest, undoRestoresTheLoopReadFromThePlayHeadState)
{
    controller->updateLoop (true, 1.0, 3.0);
    reportPosition();

    // Captures on, 1.0 to 3.0 as the old loop, which reportPosition has just put into the
    // play-head state.
    StandaloneLoopRegionAction action (controller.get(), false, 1.0, 3.0);
    ASSERT_TRUE (action.perform());
    expectLoop (*controller, false, 1.0, 3.0); // switched off, range kept

    StandaloneLoopRegionAction on (controller.get(), true, controller->getLoopStart(), controller->getLoopEnd());
    ASSERT_TRUE (on.perform());
    expectLoop (*controller, true, 1.0, 3.0);

    ASSERT_TRUE (action.undo());
    expectLoop (*controller, true, 1.0, 3.0);
}

TEST_F (StandaloneLoopRegionActionTest, aCoalescedActionUndoesToTheLoopBeforeTheFirstChange)
{
    controller->updateLoop (true, 0.5, 1.0);
    reportPosition();

    StandaloneLoopRegionAction first (controller.get(), true, 0.5, 2.0);
    ASSERT_TRUE (first.perform());
    // Gives the second action an old loop of its own, 0.5 to 2.0. The merged action must ignore it
    // and go back to 0.5 to 1.0, the old loop of the first.
    reportPosition();
    StandaloneLoopRegionAction second (controller.get(), false, 1.5, 2.5);

    // The caller owns the merged action. The second is never performed itself: its new loop, off
    // and 1.5 to 2.5, arrives through the merged one.
    std::unique_ptr<juce::UndoableAction> merged (first.createCoalescedAction (&second));
    ASSERT_NE (merged, nullptr);
    ASSERT_TRUE (merged->perform());
    expectLoop (*controller, false, 1.5, 2.5);
    ASSERT_TRUE (merged->undo());
    expectLoop (*controller, true, 0.5, 1.0);

    // An action of another type cannot be merged. The null result tells JUCE's undo manager to
    // keep both.
    struct Other : juce::UndoableAction
    {
        bool perform() override { return true; }
        bool undo() override { return true; }
    } other;
    EXPECT_EQ (first.createCoalescedAction (&other), nullptr);
}

TEST_F (StandaloneLoopRegionActionTest, theTimelineBarsLoopRequestIsCarriedOutAtOnce)
{
    controller->getRequestHandler()->requestLoopRegion (true, 2.0, 4.0);
    expectLoop (*controller, true, 2.0, 4.0);
    // The end lies before the start, so the request is refused and 2.0 to 4.0 stays.
    controller->getRequestHandler()->requestLoopRegion (true, 4.0, 2.0);
    expectLoop (*controller, true, 2.0, 4.0);
    EXPECT_FALSE (controller->getUndoManager()->canUndo());
}
