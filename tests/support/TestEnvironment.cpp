/*
 * Polls conditions while running JUCE's message loop, within limits stretched by a build-time
 * factor, and overrides environment variables while remembering what they held before.
 */
#include "TestEnvironment.h"
#include "TimingFactor.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace qv_test
{
int timingFactor()
{
    return QV_TEST_TIMING_FACTOR;
}

int scaledTimeoutMs (int timeoutMs)
{
    return timeoutMs * timingFactor();
}

bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (scaledTimeoutMs (timeoutMs));
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

EnvironmentOverrides::~EnvironmentOverrides()
{
    restore();
}

void EnvironmentOverrides::set (const std::string& name, const juce::String& value)
{
    // Setting a name to "a" and then "b" must not record "a" as the value to restore.
    if (previous.count (name) == 0)
    {
        const auto* old = std::getenv (name.c_str());
        previous[name] = old != nullptr ? std::optional<std::string> (old) : std::nullopt;
    }
    ::setenv (name.c_str(), value.toRawUTF8(), 1);
}

void EnvironmentOverrides::restore()
{
    for (auto& [name, value] : previous)
        value ? ::setenv (name.c_str(), value->c_str(), 1) : ::unsetenv (name.c_str());
    // Emptied so that the destructor's call after an explicit restore changes nothing, and a later
    // set records afresh.
    previous.clear();
}
} // namespace qv_test
