/*
 * Both calls end in one place: the real clock is read once and handed to the explicit-time check,
 * which tests and records under one lock.
 */
#include "Throttle.h"

namespace qv_util
{
Throttle::Throttle (int maxAllowedIn, double minPeriodMsIn)
    : maxAllowed (maxAllowedIn), minPeriodMs (minPeriodMsIn)
{
}

bool Throttle::shouldSend (const juce::String& key)
{
    return shouldSendAt (key, juce::Time::getMillisecondCounterHiRes());
}

bool Throttle::shouldSendAt (const juce::String& key, double nowMs)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (allowedSoFar >= maxAllowed)
        return false;

    if (auto it = lastAllowedMs.find (key); it != lastAllowedMs.end() && nowMs - it->second < minPeriodMs)
        return false;

    // Reached by passing events only: a refused one neither spends budget nor restarts its key's
    // period.
    lastAllowedMs[key] = nowMs;
    ++allowedSoFar;
    return true;
}
} // namespace qv_util
