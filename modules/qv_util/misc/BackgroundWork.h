#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace qv_util
{
/** Runs work one piece after another on a background thread of its own and hands each
    result to the message thread, unless that piece was cancelled or this object is gone
    by then. Its end cancels what is still to come and waits for the piece that runs.
    Start, cancel and the hand-over happen on the message thread; the work itself may
    touch only what it owns (it is given its cancel flag and should end early once set). */
class BackgroundWork
{
public:
    /** One piece of work; once cancelled, its result is never handed over. */
    struct Ticket
    {
        std::atomic<bool> cancelled { false };
        void cancel() noexcept { cancelled = true; }
    };

    BackgroundWork() = default;
    ~BackgroundWork();

    /** Runs `work (cancelled)` on the background thread, then `deliver (result)` on the
        message thread. */
    template <typename Work, typename Deliver>
    std::shared_ptr<Ticket> start (Work work, Deliver deliver)
    {
        using Result = std::invoke_result_t<Work&, const std::atomic<bool>&>;
        auto ticket = std::make_shared<Ticket>();
        remember (ticket);
        run (
            [ticket, work, deliver, owner = juce::WeakReference<BackgroundWork> (this)]() mutable
            {
                if (ticket->cancelled)
                    return;
                auto result = std::make_shared<Result> (work (ticket->cancelled));
                if (ticket->cancelled)
                    return;
                juce::MessageManager::callAsync (
                    [ticket, result, deliver, owner]() mutable
                    {
                        if (owner.get() != nullptr && ! ticket->cancelled)
                            deliver (std::move (*result));
                    });
            });
        return ticket;
    }

    /** Cancels every piece not yet handed over. */
    void cancelAll();

private:
    void remember (const std::shared_ptr<Ticket>& ticket);
    void run (std::function<void()> job);

    std::vector<std::weak_ptr<Ticket>> tickets;
    std::unique_ptr<juce::ThreadPool> thread;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BackgroundWork)
    JUCE_DECLARE_NON_COPYABLE (BackgroundWork)
};
} // namespace qv_util
