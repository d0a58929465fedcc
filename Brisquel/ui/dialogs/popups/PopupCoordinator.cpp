/*
 * Walks the entries in ascending priority number and shows the first one that is eligible and due.
 * A walk begins at start, at a poke or when the timer fires, and ends by showing a popup, by
 * setting the timer for the remaining delay, or with nothing eligible.
 */
#include "PopupCoordinator.h"

#include <qv_util/qv_util.h>

#include <algorithm>

PopupCoordinator::PopupCoordinator (Clock c) : clock (std::move (c)) {}

PopupCoordinator::~PopupCoordinator()
{
    *alive = false;
    stopTimer();
}

void PopupCoordinator::add (Entry entry)
{
    entries.push_back (std::move (entry));
    std::stable_sort (entries.begin(), entries.end(),
                      [] (const Entry& a, const Entry& b) { return a.priority < b.priority; });
}

void PopupCoordinator::start()
{
    started = true;
    startTime = clock();
    showNext();
}

void PopupCoordinator::poke()
{
    if (started && ! showing)
        showNext();
}

void PopupCoordinator::timerCallback()
{
    stopTimer();
    if (! showing)
        showNext();
}

void PopupCoordinator::showNext()
{
    const auto elapsed = clock() - startTime;
    for (auto& entry : entries)
    {
        if (entry.once && entry.shown)
            continue;
        if (! entry.condition())
            continue;

        const auto wait = (juce::int64) entry.delayMs - elapsed;
        if (wait > 0)
        {
            // The first eligible entry holds the walk until its time has come.
            startTimer ((int) wait);
            return;
        }

        // Set before show runs, so that a popup which reports its closing at once is still handled
        // correctly.
        entry.shown = true;
        showing = true;
        const int shownGeneration = ++generation;
        qv_util::logInfo ("PopupCoordinator - showing " + entry.name);
        // A popup may report its closing after the editor (and this queue) has gone.
        entry.show ([this, shownGeneration, living = std::weak_ptr<bool> (alive)]
                    {
                        // The generation rejects a repeated report from an earlier popup while a
                        // later one is showing.
                        if (living.expired() || ! showing || generation != shownGeneration)
                            return;
                        showing = false;
                        // Continues from the timer instead of opening the next popup inside the
                        // closing one's callback.
                        startTimer (1);
                    });
        return;
    }
}
