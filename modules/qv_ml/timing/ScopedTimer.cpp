/*
 * Reads the steady clock at construction and reports the time since then, on request or once from
 * the destructor.
 */
#include "ScopedTimer.h"

#include <qv_util/qv_util.h>

namespace qv_ml
{
ScopedTimer::ScopedTimer (juce::String timerName, Callback onFinished)
    : name (std::move (timerName)), callback (std::move (onFinished)), start (std::chrono::steady_clock::now())
{
}

int64_t ScopedTimer::elapsedMilliseconds() const
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start).count();
    // Integer division drops the fraction: 1,999,999 ns gives 1 ms.
    return (int64_t) ns / 1000000;
}

ScopedTimer::~ScopedTimer()
{
    // Taken first, so the time spent in the callback or in logging is not counted.
    const auto ms = elapsedMilliseconds();

    // A destructor must not throw: a failing callback or log line is swallowed.
    try
    {
        if (callback)
            callback (ms);
        else if (name.isNotEmpty())
            qv_util::logInfo (name + " completed in " + juce::String (ms) + "ms");
    }
    catch (...)
    {
    }
}
} // namespace qv_ml
