#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdint>
#include <functional>

namespace qv_ml
{
/** Times a scope on the monotonic clock. On destruction (also while an exception passes) the
    whole elapsed milliseconds go to the callback, or, without one, to an info line
    "<name> completed in <ms>ms"; with neither nothing happens. */
class ScopedTimer
{
public:
    using Callback = std::function<void (int64_t milliseconds)>;

    explicit ScopedTimer (juce::String timerName, Callback onFinished = {});
    ~ScopedTimer();

    [[nodiscard]] int64_t elapsedMilliseconds() const;

    ScopedTimer (const ScopedTimer&) = delete;
    ScopedTimer& operator= (const ScopedTimer&) = delete;

private:
    juce::String name;
    Callback callback;
    std::chrono::steady_clock::time_point start;
};
} // namespace qv_ml
