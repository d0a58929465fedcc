#pragma once

#include "RunTimes.h"

namespace qv_util
{
/** Times runs into named RunTimes lists. Not synchronised: one thread owns it. */
class RunTimer
{
public:
    explicit RunTimer (int reserveCountIn = 0) : reserveCount (reserveCountIn) {}

    /** Selects the list of that name (made on first use) and starts the clock. */
    void start (const char* name);

    /** Adds the seconds since start() to the selected list and returns them; 0 without a start. */
    float stop();

    /** The list of that name, or nullptr. */
    RunTimes* getRunTimes (const char* name);

private:
    int reserveCount;
    std::vector<RunTimes> lists;
    // An index rather than a pointer: adding a list may move the others.
    int current = -1;
    juce::int64 startTicks = 0;
};
} // namespace qv_util
