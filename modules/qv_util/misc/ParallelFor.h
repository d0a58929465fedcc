#pragma once

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <type_traits>
#include <vector>

#include "SharedWorkers.h"

namespace qv_util
{
/** Calls task (i) for every i in 0 .. count - 1, spread over at most maxThreads threads (the
    calling one and the shared workers of the process), and returns when all are done. Tasks
    must be independent of each other; each writes only its own results, so the outcome does
    not depend on the thread that ran it. An exception of a task is rethrown here once all
    have finished: that of the lowest index when several threw. Starts no thread of its own.
    [any thread] */
template <typename Task>
void parallelFor (int count, int maxThreads, Task&& task)
{
    if (count <= 0)
        return;

    const int threads = std::clamp (std::min (maxThreads, sharedWorkers::getAllowedProcessorCount()), 1, count);

    if (threads == 1)
    {
        for (int i = 0; i < count; ++i)
            task (i);

        return;
    }

    struct Shared
    {
        std::remove_reference_t<Task>& task;
        int count;
        std::atomic<int> next { 0 };
        std::vector<std::exception_ptr> failures;
    } shared { task, count, 0, std::vector<std::exception_ptr> ((size_t) count) };

    sharedWorkers::run (threads - 1,
                        [] (void* context) noexcept
                        {
                            auto& s = *static_cast<Shared*> (context);
                            for (int i = s.next++; i < s.count; i = s.next++)
                            {
                                try
                                {
                                    s.task (i);
                                }
                                catch (...)
                                {
                                    s.failures[(size_t) i] = std::current_exception();
                                }
                            }
                        },
                        &shared);

    for (auto& failure : shared.failures)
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
