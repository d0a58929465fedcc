/*
 * Keeps one slot for a pending job and one thread that empties it; a single mutex and condition
 * variable guard the slot and its flags and announce their changes.
 */
#include "ReplySender.h"

// The thread member is declared last, so the mutex, condition variable and flags exist before
// run() uses them.
ReplySender::ReplySender() : thread ([this] { run(); }) {}

ReplySender::~ReplySender()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }

    changed.notify_all();
    thread.join();
}

void ReplySender::post (std::function<void()> send)
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [this] { return waiting == nullptr && ! sending; });
    waiting = std::move (send);
    guard.unlock();
    changed.notify_all();
}

void ReplySender::waitUntilIdle()
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [this] { return waiting == nullptr && ! sending; });
}

void ReplySender::run()
{
    std::unique_lock<std::mutex> guard (lock);

    for (;;)
    {
        changed.wait (guard, [this] { return waiting != nullptr || stopping; });

        if (waiting == nullptr)
            return; // stopping, with nothing left to send

        auto send = std::move (waiting);
        // A moved-from std::function is in an unspecified state, so the slot is emptied explicitly
        // for the predicates that test it.
        waiting = nullptr;
        sending = true;
        guard.unlock();
        changed.notify_all();

        send();
        // The answer's audio goes with the job, before the next one is taken.
        send = nullptr;

        guard.lock();
        sending = false;
        changed.notify_all();
    }
}
