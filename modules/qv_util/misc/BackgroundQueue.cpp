#include "BackgroundQueue.h"

#include "GuardedCall.h"

namespace qv_util
{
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
        {
            const std::lock_guard lock (mutex);
            ++finished;
        }
        done.notify_all();
    }
}
} // namespace qv_util
