#include "HostThreadQueue.h"

#include <juce_events/juce_events.h>
#include <qv_util/misc/GuardedCall.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace qv_ara
{
/** What deliveries on JUCE's message thread may hold: the calls and their bookkeeping, never
    the queue's owners themselves. */
struct HostThreadQueue::Shared : std::enable_shared_from_this<HostThreadQueue::Shared>
{
    // What one turn spends on pending calls before it leaves the rest for the next turn.
    static constexpr double pendingBudgetMs = 20.0;

    struct Pending
    {
        const void* owner;
        Call call;
    };

    struct Periodic
    {
        const void* owner;
        double periodMs;
        double nextDueMs;
        std::shared_ptr<Call> call;
    };

    bool isHostThread() const noexcept { return std::this_thread::get_id() == hostThread; }

    /** Asks JUCE's message loop for a turn; it runs one only where that loop is the host's
        thread, and otherwise the host's next call does. */
    void deliverLater()
    {
        {
            const std::lock_guard lock (mutex);
            if (closed || deliveryPosted)
                return;
            deliveryPosted = true;
        }
        juce::MessageManager::callAsync ([weak = weak_from_this()]
                                         {
                                             if (auto s = weak.lock())
                                                 s->runDue();
                                         });
    }

    void runDue()
    {
        if (! isHostThread())
            return;

        size_t pendingNow = 0;
        {
            const std::lock_guard lock (mutex);
            if (closed || running)
                return;
            running = true;
            deliveryPosted = false;
            pendingNow = pending.size();
        }

        // One call at a time and without the lock: a call may post or cancel. Calls posted
        // while these run wait for the next turn, and so do those left when the turn has used
        // its time: many deferred calls at once (an analysis made for each of many clips)
        // spread over the host's next calls instead of holding one of them.
        const auto turnEndsMs = juce::Time::getMillisecondCounterHiRes() + pendingBudgetMs;
        bool timeUsedUp = false;
        for (size_t i = 0; i < pendingNow; ++i)
        {
            if (i > 0 && juce::Time::getMillisecondCounterHiRes() >= turnEndsMs)
            {
                timeUsedUp = true;
                break;
            }
            Call call;
            {
                const std::lock_guard lock (mutex);
                if (closed || pending.empty())
                    break;
                call = std::move (pending.front().call);
                pending.pop_front();
            }
            qv_util::runGuarded ("HostThreadQueue::runDue", call);
        }
        if (timeUsedUp)
            deliverLater();

        const auto now = juce::Time::getMillisecondCounterHiRes();
        std::vector<const void*> dueOwners;
        {
            const std::lock_guard lock (mutex);
            for (const auto& p : periodic)
                if (p.nextDueMs <= now)
                    dueOwners.push_back (p.owner);
        }
        for (const auto* owner : dueOwners)
        {
            std::shared_ptr<Call> call;
            {
                const std::lock_guard lock (mutex);
                const auto it = std::find_if (periodic.begin(), periodic.end(), [owner] (const Periodic& p) { return p.owner == owner; });
                if (closed || it == periodic.end())
                    continue; // cancelled by an earlier call
                // Late ticks are not caught up: a host that calls rarely gets one tick per call.
                it->nextDueMs = std::max (it->nextDueMs + it->periodMs, now);
                call = it->call;
            }
            qv_util::runGuarded ("HostThreadQueue::runDue", *call);
        }

        const std::lock_guard lock (mutex);
        running = false;
    }

    const std::thread::id hostThread = std::this_thread::get_id();
    std::mutex mutex;
    std::deque<Pending> pending;
    std::vector<Periodic> periodic;
    bool deliveryPosted = false;
    bool running = false;
    bool closed = false;
};

/** Ticks the periodic calls through JUCE's message loop. It only ever holds the shared part
    weakly, so a tick after the queue has gone runs nothing; it is deleted on JUCE's message
    thread (see retire), so no tick can run on a destroyed timer whichever thread destroyed the
    queue. */
class HostThreadQueue::Pump : private juce::Timer
{
public:
    explicit Pump (std::weak_ptr<Shared> s) : shared (std::move (s)) {}

    /** [host thread] */
    void setPeriod (int newPeriodMs)
    {
        if (periodMs == 0 || newPeriodMs < periodMs)
        {
            periodMs = newPeriodMs;
            startTimer (periodMs);
        }
    }

    void stop() { stopTimer(); }

    /** Deletes a pump whose queue has gone on another thread than JUCE's message thread, where
        a tick of it may be running right now. A message that owns the pump deletes it on the
        message thread; when the message loop has stopped before that message ran, JUCE deletes
        the message, and with it the pump, when it shuts its message queue down. A loop that is
        stopping takes no more messages: JUCE's shutdown, which comes after the loop's end,
        deletes the pump then. Without a message manager nothing ticks, and it goes at once. */
    static void retire (std::unique_ptr<Pump> pump)
    {
        pump->stop();
        auto owned = std::make_shared<std::unique_ptr<Pump>> (std::move (pump));
        if (juce::MessageManager::callAsync ([owned] { owned->reset(); }))
            return;
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            new DeletedAtShutdownPump (std::move (*owned));
    }

private:
    struct DeletedAtShutdownPump : private juce::DeletedAtShutdown
    {
        explicit DeletedAtShutdownPump (std::unique_ptr<Pump> p) : pump (std::move (p)) {}
        std::unique_ptr<Pump> pump;
    };

    void timerCallback() override
    {
        if (auto s = shared.lock())
            s->runDue();
        else
            stopTimer();
    }

    std::weak_ptr<Shared> shared;
    int periodMs = 0; // the shortest period asked for
};

//==============================================================================
HostThreadQueue::HostThreadQueue() : shared (std::make_shared<Shared>())
{
}

HostThreadQueue::~HostThreadQueue()
{
    {
        const std::lock_guard lock (shared->mutex);
        shared->closed = true;
        shared->pending.clear();
        shared->periodic.clear();
    }

    std::unique_ptr<Pump> ownPump (std::exchange (pump, nullptr));
    if (ownPump == nullptr)
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
        ownPump.reset(); // no other thread runs JUCE's messages while this one is the message thread
    else
        Pump::retire (std::move (ownPump));
}

bool HostThreadQueue::isHostThread() const noexcept
{
    return shared->isHostThread();
}

void HostThreadQueue::post (const void* owner, Call call)
{
    {
        const std::lock_guard lock (shared->mutex);
        if (shared->closed)
            return;
        const auto& pending = shared->pending;
        if (owner != nullptr
            && std::any_of (pending.begin(), pending.end(), [owner] (const Shared::Pending& p) { return p.owner == owner; }))
            return;
        shared->pending.push_back ({ owner, std::move (call) });
    }

    // The message only holds the shared part weakly; on a thread other than the host's it
    // runs nothing, and the host's next call runs the work instead.
    shared->deliverLater();
}

void HostThreadQueue::postEach (Call call)
{
    post (nullptr, std::move (call)); // no owner: nothing collapses into it
}

void HostThreadQueue::startPeriodic (const void* owner, int hz, Call call)
{
    const auto periodMs = 1000 / std::max (1, hz);
    {
        const std::lock_guard lock (shared->mutex);
        auto& periodic = shared->periodic;
        periodic.erase (std::remove_if (periodic.begin(), periodic.end(), [owner] (const Shared::Periodic& p) { return p.owner == owner; }),
                        periodic.end());
        periodic.push_back ({ owner, (double) periodMs, juce::Time::getMillisecondCounterHiRes() + periodMs,
                              std::make_shared<Call> (std::move (call)) });
    }

    if (pump == nullptr)
        pump = new Pump (shared);
    pump->setPeriod (periodMs);
}

void HostThreadQueue::cancel (const void* owner)
{
    const std::lock_guard lock (shared->mutex);
    auto& pending = shared->pending;
    pending.erase (std::remove_if (pending.begin(), pending.end(), [owner] (const Shared::Pending& p) { return p.owner == owner; }),
                   pending.end());
    auto& periodic = shared->periodic;
    periodic.erase (std::remove_if (periodic.begin(), periodic.end(), [owner] (const Shared::Periodic& p) { return p.owner == owner; }),
                    periodic.end());
}

void HostThreadQueue::runDue()
{
    shared->runDue();
}
} // namespace qv_ara
