#include <qv_util/misc/ParallelFor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
TEST (ParallelFor, everyIndexRunsOnceWhateverTheThreadCount)
{
    for (const int threads : { 1, 2, 3, 8, 64 })
        for (const int count : { 0, 1, 2, 7, 100 })
        {
            std::vector<std::atomic<int>> runs ((size_t) count);
            qv_util::parallelFor (count, threads, [&] (int i) { ++runs[(size_t) i]; });

            for (int i = 0; i < count; ++i)
                EXPECT_EQ (runs[(size_t) i].load(), 1) << "index " << i << " of " << count << " on " << threads << " threads";
        }
}

TEST (ParallelFor, oneThreadRunsInOrderOnTheCaller)
{
    std::vector<int> order;
    const auto caller = std::this_thread::get_id();
    bool elsewhere = false;

    qv_util::parallelFor (5, 1,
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
        qv_util::parallelFor (40, 4,
                            [&] (int i)
                            {
                                {
                                    const std::lock_guard<std::mutex> guard (lock);
                                    threads.insert (std::this_thread::get_id());
                                }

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

    EXPECT_EQ (finished.load(), 38);

    if (std::thread::hardware_concurrency() > 1)
    {
        EXPECT_GT (threads.size(), 1u);
        EXPECT_LE (threads.size(), 4u);
    }
}
TEST (ParallelFor, blocksCoverEveryIndexOnceInOrder)
{
    struct Case
    {
        const char* name;
        int count, minimumPerBlock;
        bool oneBlock;
    } const cases[] = {
        { "nothing", 0, 1, true },
        { "shorter than a block", 5, 16, true },
        { "many blocks", 1000, 1, false },
        { "an odd count", 97, 3, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::atomic<int>> visits ((size_t) c.count);
        std::mutex mutex;
        std::vector<std::pair<int, int>> blocks;
        std::set<std::thread::id> threads;

        qv_util::parallelForBlocks (c.count, c.minimumPerBlock, [&] (int begin, int end)
        {
            for (int i = begin; i < end; ++i)
                ++visits[(size_t) i];
            const std::lock_guard<std::mutex> guard (mutex);
            blocks.emplace_back (begin, end);
            threads.insert (std::this_thread::get_id());
        });

        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ (visits[(size_t) i].load(), 1) << i;

        std::sort (blocks.begin(), blocks.end());
        for (size_t b = 0; b < blocks.size(); ++b)
        {
            EXPECT_LT (blocks[b].first, blocks[b].second);
            EXPECT_GE (blocks[b].second - blocks[b].first, std::min (c.count, c.minimumPerBlock));
            if (b > 0)
                EXPECT_EQ (blocks[b].first, blocks[b - 1].second);
        }
        EXPECT_EQ (blocks.size() <= 1, c.oneBlock);
        if (c.oneBlock)
            EXPECT_LE (threads.size(), 1u) << "short work stays on the calling thread";
        EXPECT_LE ((int) blocks.size(), qv_util::getParallelThreadCount());
    }
}

int threadsOfThisProcess()
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("Threads:", 0) == 0)
            return std::stoi (line.substr (8));
    return -1;
}

TEST (ParallelFor, loopsLendToTheSameWorkersInsteadOfStartingThreads)
{
    const auto allowed = qv_util::sharedWorkers::getAllowedProcessorCount();
    qv_util::parallelFor (64, 64, [] (int) {}); // the workers are made at the first loop
    const auto before = threadsOfThisProcess();
    ASSERT_GT (before, 0);
    EXPECT_LE (before, allowed + 2) << "the workers are one fewer than the allowed processors, beside the main thread";

    // Kernel thread ids, which a new thread does not take over from an ended one at once.
    std::set<pid_t> seen;
    std::mutex mutex;
    for (int loop = 0; loop < 200; ++loop)
        qv_util::parallelFor (8, 8, [&] (int)
        {
            std::this_thread::sleep_for (std::chrono::microseconds (20));
            const std::lock_guard<std::mutex> guard (mutex);
            seen.insert (gettid());
        });

    EXPECT_EQ (threadsOfThisProcess(), before);
    EXPECT_LE ((int) seen.size(), allowed) << "200 loops ran on the caller and the shared workers alone";
}

TEST (ParallelFor, idleWorkersEndAndLaterLoopsStillShareTheirWork)
{
    const auto workers = qv_util::sharedWorkers::getAllowedProcessorCount() - 1;
    if (workers < 1)
        GTEST_SKIP() << "one processor: there are no workers";

    const auto slowLoop = []
    {
        std::set<std::thread::id> threads;
        std::mutex mutex;
        qv_util::parallelFor (32, 32, [&] (int)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            const std::lock_guard<std::mutex> guard (mutex);
            threads.insert (std::this_thread::get_id());
        });
        return threads.size();
    };
    EXPECT_GT (slowLoop(), 1u);
    const auto busy = threadsOfThisProcess();

    // A process at rest keeps none of them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (threadsOfThisProcess() > busy - workers && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_LE (threadsOfThisProcess(), busy - workers) << "the idle workers ended";

    EXPECT_GT (slowLoop(), 1u) << "work lent afterwards starts workers again";
}

TEST (ParallelFor, nestedLoopsAndLoopsFromManyThreadsAllFinish)
{
    // Every worker busy with an outer task that itself lends work: the callers do it themselves.
    const auto outer = 2 * qv_util::sharedWorkers::getAllowedProcessorCount();
    std::atomic<int> inner { 0 };
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t)
        callers.emplace_back ([&]
        {
            qv_util::parallelFor (outer, outer, [&] (int)
            {
                qv_util::parallelFor (16, 16, [&] (int)
                {
                    std::this_thread::sleep_for (std::chrono::microseconds (50));
                    ++inner;
                });
            });
        });
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ (inner.load(), 3 * outer * 16);
}

} // namespace
