#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Waiting on the message loop in the editor's window tests, as a user waits on the screen.
namespace editor_test
{
inline void runFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Runs the message loop until the condition holds; false when the time ran out. */
inline bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        runFor (50);
    }
    return true;
}
} // namespace editor_test
