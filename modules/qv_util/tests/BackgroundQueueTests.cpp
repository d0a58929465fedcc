#include <qv_util/misc/BackgroundQueue.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace
{
using namespace std::chrono_literals;

/** What a job holds and is slow to let go of, as a removed recording's last close is. The
    pause only widens the gap a wait that returns too early would fall into. */
struct SlowToRelease
{
    explicit SlowToRelease (std::atomic<bool>& flag) : released (flag) {}
    ~SlowToRelease()
    {
        std::this_thread::sleep_for (100ms);
        released = true;
    }

    std::atomic<bool>& released;
};
} // namespace

// A caller that waits for the work to end (a leak check among them) must find nothing of the
// jobs still held, whichever of the two waits it uses.
TEST (BackgroundQueue, aJobsHoldingsAreGoneOnceAWaitForItReturns)
{
    struct Case
    {
        const char* what;
        std::function<void (qv_util::BackgroundQueue&)> wait;
    };
    for (const auto& c : { Case { "this queue's wait", [] (qv_util::BackgroundQueue& q) { q.waitUntilDone(); } },
                           Case { "the wait for every queue", [] (qv_util::BackgroundQueue&) { qv_util::BackgroundQueue::waitUntilAllDone(); } } })
    {
        SCOPED_TRACE (c.what);
        qv_util::BackgroundQueue queue;
        std::atomic<bool> released { false };
        auto held = std::make_shared<SlowToRelease> (released);
        queue.add ([held] {});
        held.reset();
        c.wait (queue);
        EXPECT_TRUE (released);
    }
}

// The jobs a job hands to another queue are background work of the same round: the wait for
// every queue ends only once they have run too.
TEST (BackgroundQueue, theWaitForEveryQueueAlsoWaitsForWhatJobsAddToOtherQueues)
{
    qv_util::BackgroundQueue first, second;
    std::atomic<bool> ran { false };
    first.add ([&]
               {
                   second.add ([&]
                               {
                                   std::this_thread::sleep_for (50ms);
                                   ran = true;
                               });
               });
    qv_util::BackgroundQueue::waitUntilAllDone();
    EXPECT_TRUE (ran);
}
