/*
 * Reads the steady clock at both ends of a scope, so setting the system time cannot distort the
 * result.
 */
#include "ScopedTimer.h"

#include <qv_util/qv_util.h>
#include <chrono>

namespace
{
int64_t nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

ScopedTimer::ScopedTimer (juce::String timerName, std::function<void (int64_t)> onDone)
    : name (std::move (timerName)), callback (std::move (onDone)), startNanoseconds (nowNanoseconds())
{
}

ScopedTimer::~ScopedTimer()
{
    // Integer division drops the fraction: 1,999,999 ns is reported as 1 ms, and 999,999 ns as 0.
    const auto elapsedMs = (nowNanoseconds() - startNanoseconds) / 1000000;

    if (callback)
        callback (elapsedMs);
    else if (name.isNotEmpty())
        qv_util::logInfo (name + " completed in " + juce::String (elapsedMs) + "ms");
}
