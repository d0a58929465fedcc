/*
 * A repeating timer fires inside the dispatch loop and calls the pass; a false result stops the
 * loop and unblocks the caller.
 */
#include "DispatchSlices.h"

#include <juce_events/juce_events.h>

namespace
{
class SliceTimer : private juce::Timer
{
public:
    explicit SliceTimer (const std::function<bool()>& passToRun) : pass (passToRun) {}

    void run (int sliceMs)
    {
        startTimer (sliceMs);
        juce::MessageManager::getInstance()->runDispatchLoop();
        stopTimer();
    }

private:
    void timerCallback() override
    {
        if (pass())
            return;

        stopTimer();
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    // Held by reference: run() blocks until the loop ends, so the caller's function outlives this
    // object.
    const std::function<bool()>& pass;
};
} // namespace

void runInDispatchSlices (int sliceMs, const std::function<bool()>& pass)
{
    SliceTimer (pass).run (sliceMs);
}
