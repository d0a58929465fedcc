/*
 * Runs jobs on a one-thread pool and tracks their tickets weakly for cancelling.
 */
#include "BackgroundWork.h"

#include <algorithm>

namespace qv_util
{
BackgroundWork::~BackgroundWork()
{
    // Flags are set before the pool goes, so the running piece can end early.
    cancelAll();
    thread.reset(); // waits for the piece that runs to notice
}

void BackgroundWork::cancelAll()
{
    for (const auto& weak : tickets)
        if (const auto ticket = weak.lock())
            ticket->cancel();
    tickets.clear();
}

void BackgroundWork::remember (const std::shared_ptr<Ticket>& ticket)
{
    // Expired tickets go at each start, so finished work does not pile up.
    tickets.erase (std::remove_if (tickets.begin(), tickets.end(), [] (const auto& weak) { return weak.expired(); }), tickets.end());
    tickets.push_back (ticket);
}

void BackgroundWork::run (std::function<void()> job)
{
    if (thread == nullptr)
        thread = std::make_unique<juce::ThreadPool> (1);
    thread->addJob (std::move (job));
}
} // namespace qv_util
