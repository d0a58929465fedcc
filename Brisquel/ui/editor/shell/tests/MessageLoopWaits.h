#pragma once

#include <juce_events/juce_events.h>

// Waiting on the message loop in the editor's window tests, as a user waits on the screen.
namespace editor_test
{
inline void runFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace editor_test
