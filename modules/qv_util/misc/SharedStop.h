#pragma once

#include <atomic>
#include <functional>
#include <mutex>

namespace qv_util
{
/** A caller's stop question shared by the threads of one piece of work: the callback is
    written for one thread, so it is asked by one thread at a time, and once it has said stop
    it is not asked again. An empty callback never stops. [any thread] */
class SharedStop
{
public:
    explicit SharedStop (const std::function<bool()>& shouldStop) : ask (shouldStop) {}

    /** Asks the callback unless it has already said stop; true once it has. */
    bool operator()()
    {
        if (ask && ! stopped.load (std::memory_order_relaxed))
        {
            const std::scoped_lock lock (askLock);
            if (! stopped.load (std::memory_order_relaxed) && ask())
                stopped = true;
        }
        return stopped.load (std::memory_order_relaxed);
    }

    /** Whether the callback has said stop, without asking it. */
    bool hasStopped() const noexcept { return stopped.load(); }

private:
    const std::function<bool()>& ask;
    std::mutex askLock;
    std::atomic<bool> stopped { false };
};
} // namespace qv_util
