/*
 * Drives a popup queue by hand: popups are plain callbacks, time is a variable and most ticks are
 * direct calls. Each test adds entries to a Queue, starts the coordinator and compares the order
 * of the names shown. Showing an entry stores its done callback, and calling that callback ends
 * the popup and lets the walk go on. The tests cover order, delays, conditions, repeats and done
 * callbacks that arrive late.
 */
#include <Brisquel/ui/dialogs/popups/PopupCoordinator.h>

#include <gmock/gmock.h>
#include <support/TestEnvironment.h>

using testing::ElementsAre;

namespace
{
/** A coordinator on a clock the test moves, with a record of what it showed and the done
    callbacks of the popups still open. */
struct Queue
{
    juce::int64 now = 1'000'000;
    PopupCoordinator coordinator { [this] { return now; } };
    std::vector<juce::String> shown;
    std::function<void()> done;

    // Showing an entry only records its name and keeps its done callback. The lambda captures
    // this, so a Queue must stay where it was built.
    void add (const juce::String& name, int priority, int delayMs, bool once = true,
              std::function<bool()> condition = [] { return true; })
    {
        coordinator.add ({ name, priority, delayMs, once, std::move (condition),
                           [this, name] (std::function<void()> d)
                           {
                               shown.push_back (name);
                               done = std::move (d);
                           },
                           false });
    }

    /** The open popup closes; the next one comes on the coordinator's next tick. */
    void close()
    {
        ASSERT_NE (done, nullptr);
        // Emptied before the call, so the next popup can store its own callback and a close with
        // nothing open fails the assertion above.
        auto d = std::exchange (done, nullptr);
        d();
        EXPECT_FALSE (coordinator.isShowing());
        // Counted after the popup has ended; the wait stops at one more name, when no timer is
        // left, or after two seconds.
        const auto before = shown.size();
        qv_test::waitFor ([&] { return shown.size() > before || ! coordinator.isWaiting(); }, 2000);
    }

    // The time is counted from the starting clock, not from the last call: 4999 and then 5000
    // moves it by one millisecond.
    void at (juce::int64 elapsedMs)
    {
        now = 1'000'000 + elapsedMs;
        coordinator.timerCallback();
    }
};
} // namespace

TEST (PopupCoordinator, theFirstEligibleEntryHoldsTheWalkUntilItsDelayThenTheRestFollowInOrder)
{
    Queue q;
    q.add ("marketing", 40, 5000);
    q.add ("consent", 0, 5000);
    q.add ("default preset update", 30, 0);
    q.coordinator.start();
    EXPECT_TRUE (q.shown.empty()) << "the consent entry's delay holds the ones behind it";
    EXPECT_TRUE (q.coordinator.isWaiting());

    q.at (4999);
    EXPECT_TRUE (q.shown.empty());
    q.at (5000);
    EXPECT_THAT (q.shown, ElementsAre ("consent"));
    q.coordinator.poke();
    q.coordinator.timerCallback();
    EXPECT_THAT (q.shown, ElementsAre ("consent")) << "nothing interrupts a popup that shows";

    // The clock stands still from here on. Marketing still appears, so its 5000 ms are not counted
    // afresh from the previous close.
    q.close();
    EXPECT_THAT (q.shown, ElementsAre ("consent", "default preset update"));
    q.close();
    EXPECT_THAT (q.shown, ElementsAre ("consent", "default preset update", "marketing"));
    q.close();
    EXPECT_FALSE (q.coordinator.isWaiting()) << "a walk that finds nothing leaves no timer";
}

TEST (PopupCoordinator, falseConditionsAreSkippedAndEqualPrioritiesKeepTheirOrder)
{
    Queue q;
    bool consentDue = false;
    q.add ("consent", 0, 5000, true, [&] { return consentDue; });
    q.add ("first of 30", 30, 0);
    q.add ("second of 30", 30, 0);
    q.coordinator.poke();
    EXPECT_TRUE (q.shown.empty()) << "poke before start does nothing";

    q.coordinator.start();
    EXPECT_THAT (q.shown, ElementsAre ("first of 30"));
    q.close();
    EXPECT_THAT (q.shown, ElementsAre ("first of 30", "second of 30"));
    q.close();
    EXPECT_FALSE (q.coordinator.isWaiting());

    consentDue = true;
    // 6000 is past the entry's 5000 ms delay, so only a new walk is lacking.
    q.now += 6000;
    EXPECT_EQ (q.shown.size(), 2u) << "a condition turning true waits for the next walk";
    q.coordinator.poke();
    EXPECT_THAT (q.shown, ElementsAre ("first of 30", "second of 30", "consent"));
}

TEST (PopupCoordinator, staleOrRepeatedDoneCallbacksChangeNothing)
{
    Queue q;
    q.add ("a", 0, 0);
    q.add ("b", 1, 0);
    q.coordinator.start();
    // A copy, because close() empties the one in the queue; it is called again once "b" is
    // showing.
    auto first = q.done;
    q.close();
    ASSERT_THAT (q.shown, ElementsAre ("a", "b"));
    ASSERT_TRUE (q.coordinator.isShowing());

    first();
    EXPECT_TRUE (q.coordinator.isShowing()) << "the done callback of an earlier popup";
    auto second = q.done;
    q.close();
    second();
    EXPECT_FALSE (q.coordinator.isShowing());
    EXPECT_FALSE (q.coordinator.isWaiting());
}

TEST (PopupCoordinator, onceOnlyEntriesShowOnceAndRepeatableOnesAgainWhileTheirConditionHolds)
{
    Queue q;
    int repeatsLeft = 2;
    q.add ("once", 0, 0, true);
    q.add ("repeat", 1, 0, false, [&] { return repeatsLeft > 0; });
    q.coordinator.start();
    q.close();
    // The count drops before the close because the walk after it reads the condition: 2 shows
    // "repeat", 1 shows it again, 0 ends the walk.
    --repeatsLeft;
    q.close();
    --repeatsLeft;
    q.close();
    EXPECT_THAT (q.shown, ElementsAre ("once", "repeat", "repeat"));
    EXPECT_FALSE (q.coordinator.isShowing());
}

TEST (PopupCoordinator, aPopupClosingAfterTheQueueIsGoneIsHarmless)
{
    // Outlives the inner scope, so the call comes after the coordinator is destroyed. Returning
    // from it is the whole check.
    std::function<void()> done;
    {
        Queue q;
        q.add ("a", 0, 0);
        q.coordinator.start();
        done = q.done;
    }
    done();
    SUCCEED();
}
