/*
 * Times one run at a time: start() selects a list by index, and stop() stores the elapsed seconds
 * there and deselects it, so a second stop() adds nothing.
 */
#include "RunTimer.h"

namespace qv_util
{
void RunTimer::start (const char* name)
{
    current = -1;
    for (size_t i = 0; i < lists.size(); ++i)
        if (lists[i].name == name)
            current = (int) i;

    if (current < 0)
    {
        lists.emplace_back (reserveCount, name);
        current = (int) lists.size() - 1;
    }

    // Read last, so that the search and a new list's allocation are not timed.
    startTicks = juce::Time::getHighResolutionTicks();
}

float RunTimer::stop()
{
    if (current < 0)
        return 0.0f;

    const auto seconds = (float) juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
    lists[(size_t) current].addRun (seconds);
    current = -1;
    return seconds;
}

RunTimes* RunTimer::getRunTimes (const char* name)
{
    for (auto& list : lists)
        if (list.name == name)
            return &list;
    return nullptr;
}
} // namespace qv_util
