/*
 * Checks qv_ml::parallelFor by what its tasks leave behind: counters per index, the ids of the
 * threads they ran on and the exception that reaches the caller. The tasks capture local state by
 * reference, so every test relies on the call returning only when no task is running any more.
 */
#include <qv_ml/runtime/ParallelFor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
TEST (ParallelFor, everyIndexRunsOnceWhateverTheThreadCount)
{
    for (const int threads : { 1, 2, 3, 8, 64 })
        for (const int count : { 0, 1, 2, 7, 100 })
        {
            std::vector<std::atomic<int>> runs ((size_t) count);
            qv_ml::parallelFor (count, threads, [&] (int i) { ++runs[(size_t) i]; });

            for (int i = 0; i < count; ++i)
                EXPECT_EQ (runs[(size_t) i].load(), 1) << "index " << i << " of " << count << " on " << threads << " threads";
        }
}

TEST (ParallelFor, oneThreadRunsInOrderOnTheCaller)
{
    // These are plain variables without a lock, which works only because one thread means that
    // every task runs on the caller.
    std::vector<int> order;
    const auto caller = std::this_thread::get_id();
    bool elsewhere = false;

    qv_ml::parallelFor (5, 1,
                        [&] (int i)
                        {
                            order.push_back (i);
                            elsewhere |= std::this_thread::get_id() != caller;
                        });

    EXPECT_EQ (order, (std::vector<int> { 0, 1, 2, 3, 4 }));
    EXPECT_FALSE (elsewhere);
}

TEST (ParallelFor, tasksShareTheThreadsAndTheLowestFailureIsPassedOnAfterAllFinished)
{
    std::atomic<int> finished { 0 };
    std::mutex lock;
    std::set<std::thread::id> threads;

    try
    {
        qv_ml::parallelFor (40, 4,
                            [&] (int i)
                            {
                                {
                                    const std::lock_guard<std::mutex> guard (lock);
                                    threads.insert (std::this_thread::get_id());
                                }

                                // The pause gives the other threads time to take tasks; without it
                                // one thread could finish all 40 and the set would hold a single
                                // id.
                                std::this_thread::sleep_for (std::chrono::milliseconds (2));

                                if (i == 31 || i == 17)
                                    throw std::runtime_error ("task " + std::to_string (i));

                                ++finished;
                            });
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "task 17");
    }

    // Tasks 17 and 31 throw before the increment, so 40 - 2 = 38 shows that a failure does not
    // cancel the remaining tasks.
    EXPECT_EQ (finished.load(), 38);

    if (std::thread::hardware_concurrency() > 1)
    {
        EXPECT_GT (threads.size(), 1u);
        EXPECT_LE (threads.size(), 4u);
    }
}
} // namespace
