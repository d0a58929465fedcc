#pragma once

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace qv_util
{
/** Calls task (i) for every i in 0 .. count - 1, spread over at most maxThreads threads (the
    calling one included), and returns when all are done. Tasks must be independent of each
    other; each writes only its own results, so the outcome does not depend on the thread
    that ran it. An exception of a task is rethrown here once all have finished: that of the
    lowest index when several threw. [any thread] */
template <typename Task>
void parallelFor (int count, int maxThreads, Task&& task)
{
    if (count <= 0)
        return;

    const int hardware = (int) std::max (1u, std::thread::hardware_concurrency());
    const int threads = std::clamp (std::min (maxThreads, hardware), 1, count);

    if (threads == 1)
    {
        for (int i = 0; i < count; ++i)
            task (i);

        return;
    }

    std::atomic<int> next { 0 };
    std::vector<std::exception_ptr> failures ((size_t) count);

    const auto work = [&]
    {
        for (int i = next++; i < count; i = next++)
        {
            try
            {
                task (i);
            }
            catch (...)
            {
                failures[(size_t) i] = std::current_exception();
            }
        }
    };

    std::vector<std::thread> helpers;
    helpers.reserve ((size_t) threads - 1);

    // A thread that cannot be started leaves its share to the others.
    for (int t = 1; t < threads; ++t)
    {
        try
        {
            helpers.emplace_back (work);
        }
        catch (const std::system_error&)
        {
            break;
        }
    }

    work();

    for (auto& helper : helpers)
        helper.join();

    for (auto& failure : failures)
        if (failure != nullptr)
            std::rethrow_exception (failure);
}

/** The number of threads parallelForBlocks() uses at most: the machine's cores, at most eight. */
[[nodiscard]] int getParallelThreadCount() noexcept;

/** Calls body (begin, end) for consecutive blocks that cover [0, count) exactly once, on up to
    getParallelThreadCount() threads (the calling one among them), and returns when every block
    is done. A block holds at least minimumPerBlock indices, so short work stays on the calling
    thread. The blocks are fixed by count and the thread count alone; body must not depend on
    which thread runs it. [any thread] */
void parallelForBlocks (int count, int minimumPerBlock, const std::function<void (int begin, int end)>& body);
} // namespace qv_util
