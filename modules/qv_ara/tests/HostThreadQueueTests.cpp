#include <qv_ara/controller/HostThreadQueue.h>

#include <support/TestEnvironment.h>
#include <support/ara/HostThread.h>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

using qv_ara::HostThreadQueue;

using qv_test::ara::letTheMessageThreadCatchUp;
using qv_test::ara::runOnHostThread;

TEST (HostThreadQueue, runsPostedWorkOnceAndOnlyOnTheHostsThread)
{
    int owner = 0, other = 0;

    // The host edits on JUCE's message thread: the message loop delivers.
    {
        HostThreadQueue queue;
        int calls = 0;
        queue.post (&owner, [&] { ++calls; });
        queue.post (&owner, [&] { calls += 100; }); // collapses into the first
        queue.post (&other, [&] { calls += 10; });
        EXPECT_EQ (calls, 0) << "never at once";
        EXPECT_TRUE (qv_test::waitFor ([&] { return calls == 11; }));
        letTheMessageThreadCatchUp();
        EXPECT_EQ (calls, 11);
    }

    // The host edits on a thread of its own: JUCE's thread runs nothing, the host's next call does.
    runOnHostThread ([&] {
        HostThreadQueue queue;
        std::atomic<int> calls { 0 };
        std::thread::id ranOn;
        queue.post (&owner, [&] {
            ++calls;
            ranOn = std::this_thread::get_id();
        });
        letTheMessageThreadCatchUp();
        EXPECT_EQ (calls.load(), 0);

        std::thread ([&] { queue.runDue(); }).join(); // nor does any other thread
        EXPECT_EQ (calls.load(), 0);

        queue.runDue();
        EXPECT_EQ (calls.load(), 1);
        EXPECT_EQ (ranOn, std::this_thread::get_id());
        queue.runDue();
        EXPECT_EQ (calls.load(), 1);
    });
}

TEST (HostThreadQueue, runsNothingOfAnOwnerAfterItCancelled)
{
    auto late = std::make_shared<std::atomic<int>> (0);
    runOnHostThread ([late] {
        HostThreadQueue queue;
        int kept = 0, dropped = 0, again = 0, ticks = 0;
        int keeper = 0, leaver = 0, poster = 0;
        queue.post (&leaver, [&] { ++dropped; });
        queue.startPeriodic (&leaver, 1000, [&] { ++dropped; });
        queue.post (&keeper, [&] { ++kept; });
        // a call that posts: the new call waits for the next turn, as one posted from outside
        queue.post (&poster, [&] { queue.post (&poster, [&] { ++again; }); });
        queue.cancel (&leaver);

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        queue.runDue();
        EXPECT_EQ (kept, 1);
        EXPECT_EQ (dropped, 0);
        EXPECT_EQ (again, 0);
        queue.runDue();
        EXPECT_EQ (again, 1);

        // a tick cancelled by an earlier call of the same turn does not run
        queue.startPeriodic (&keeper, 1000, [&] { ++ticks; queue.cancel (&leaver); });
        queue.startPeriodic (&leaver, 1000, [&] { ++dropped; });
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        queue.runDue();
        EXPECT_EQ (ticks, 1);
        EXPECT_EQ (dropped, 0);

        // work still pending when the queue goes never runs, whichever thread delivers
        queue.post (&poster, [late] { ++*late; });
    });
    letTheMessageThreadCatchUp();
    EXPECT_EQ (late->load(), 0);
}

TEST (HostThreadQueue, ticksThroughTheMessageLoopAndOutlivesAQueueDestroyedElsewhere)
{
    int owner = 0;
    {
        HostThreadQueue queue;
        std::atomic<int> ticks { 0 };
        queue.startPeriodic (&owner, 100, [&] { ++ticks; });
        EXPECT_TRUE (qv_test::waitFor ([&] { return ticks.load() >= 3; }));
    }

    // A queue made and destroyed on a host thread ticks nothing on JUCE's thread, and its
    // pump, still registered with JUCE's timers when the queue goes, is deleted there.
    runOnHostThread ([&] {
        for (int round = 0; round < 50; ++round)
        {
            HostThreadQueue queue;
            std::atomic<int> ticks { 0 };
            queue.startPeriodic (&owner, 1000, [&] { ++ticks; });
            std::this_thread::sleep_for (std::chrono::milliseconds (round % 3));
            EXPECT_EQ (ticks.load(), 0);
        }
    });
    qv_test::waitFor ([] { return false; }, 50);
}

namespace
{
/** Makes a queue with a ticking pump on a host thread of its own, as a document controller. */
std::unique_ptr<HostThreadQueue> makeTickingQueueOnAHostThread()
{
    static int owner = 0;
    std::unique_ptr<HostThreadQueue> queue;
    std::thread ([&] {
        queue = std::make_unique<HostThreadQueue>();
        queue->startPeriodic (&owner, 1000, [] {});
    }).join();
    return queue;
}

void destroyOnAHostThread (std::unique_ptr<HostThreadQueue> queue)
{
    std::thread ([&] { queue.reset(); }).join();
}
} // namespace

// A plug-in may be unloaded while its pump waits for its next tick, and JUCE's message thread
// may be stopped and JUCE shut down before or after the queue goes. Each pump must still be
// deleted: the leak check of the address build fails the child at its exit if one is left.
TEST (HostThreadQueue, deletesItsPumpWhenJuceShutsDownBeforeItTicks)
{
    const auto previousStyle = GTEST_FLAG_GET (death_test_style);
    GTEST_FLAG_SET (death_test_style, "threadsafe"); // a fresh child, not a fork of a threaded program
    EXPECT_EXIT (
        {
            // This thread is JUCE's message thread; from here on it dispatches nothing.
            destroyOnAHostThread (makeTickingQueueOnAHostThread()); // the loop is merely idle
            auto outlivesJuce = makeTickingQueueOnAHostThread();
            auto goesWhileTheLoopStops = makeTickingQueueOnAHostThread();
            juce::MessageManager::getInstance()->stopDispatchLoop();
            destroyOnAHostThread (std::move (goesWhileTheLoopStops));
            juce::shutdownJuce_GUI();
            destroyOnAHostThread (std::move (outlivesJuce)); // no message manager any more
            std::exit (0);
        },
        ::testing::ExitedWithCode (0), "");
    GTEST_FLAG_SET (death_test_style, previousStyle);
}
