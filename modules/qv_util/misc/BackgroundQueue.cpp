#include "BackgroundQueue.h"

#include "GuardedCall.h"

namespace qv_util
{
namespace
{
    /** The jobs added to every queue and not yet run. */
    struct JobsEverywhere
    {
        std::mutex mutex;
        std::condition_variable none;
        unsigned long long left = 0;
    };

    // Never destroyed: a process-wide queue's end, at the process's end, still counts its jobs.
    JobsEverywhere& jobsEverywhere()
    {
        static auto* const instance = new JobsEverywhere();
        return *instance;
    }
} // namespace

BackgroundQueue::~BackgroundQueue()
{
    std::thread last;
    {
        const std::lock_guard lock (mutex);
        last = std::move (worker);
    }
    if (last.joinable())
        last.join();
}

void BackgroundQueue::add (std::function<void()> job)
{
    {
        auto& everywhere = jobsEverywhere();
        const std::lock_guard lock (everywhere.mutex);
        ++everywhere.left;
    }
    const std::lock_guard lock (mutex);
    jobs.push_back (std::move (job));
    ++added;
    if (running)
        return;
    running = true;
    // A worker that found the queue empty has let go of the lock for good: joining it here
    // is short.
    if (worker.joinable())
        worker.join();
    worker = std::thread ([this] { run(); });
}

void BackgroundQueue::waitUntilDone()
{
    std::unique_lock lock (mutex);
    const auto target = added;
    done.wait (lock, [&] { return finished >= target; });
}

void BackgroundQueue::waitUntilAllDone()
{
    auto& everywhere = jobsEverywhere();
    std::unique_lock lock (everywhere.mutex);
    everywhere.none.wait (lock, [&] { return everywhere.left == 0; });
}

void BackgroundQueue::run()
{
    for (;;)
    {
        std::function<void()> next;
        {
            const std::lock_guard lock (mutex);
            if (jobs.empty())
            {
                running = false;
                return;
            }
            next = std::move (jobs.front());
            jobs.pop_front();
        }
        // A job that throws must not end the process from this thread.
        runGuarded ("BackgroundQueue::run", next);
        // What the job holds goes before it counts as done: a waiter may check for leaks next.
        next = nullptr;
        {
            const std::lock_guard lock (mutex);
            ++finished;
        }
        done.notify_all();
        {
            auto& everywhere = jobsEverywhere();
            const std::lock_guard lock (everywhere.mutex);
            if (--everywhere.left == 0)
                everywhere.none.notify_all();
        }
    }
}
} // namespace qv_util
