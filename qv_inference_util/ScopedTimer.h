#pragma once

#include <juce_core/juce_core.h>
#include <cstdint>
#include <functional>

/** Measures a scope on a monotonic clock. On destruction (also while an exception passes)
    it hands the whole elapsed milliseconds to the callback, or logs
    "<name> completed in <ms>ms" at info level when there is no callback but a name. */
class ScopedTimer
{
public:
    explicit ScopedTimer (juce::String name, std::function<void (int64_t)> callback = {});
    ~ScopedTimer();

private:
    juce::String name;
    std::function<void (int64_t)> callback;
    int64_t startNanoseconds;

    JUCE_DECLARE_NON_COPYABLE (ScopedTimer)
};
