#include "HostThread.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <thread>

namespace qv_test::ara
{
void runOnHostThread (const std::function<void()>& hostPart)
{
    std::atomic<bool> done { false };
    std::thread host ([&] {
        hostPart();
        done = true;
    });
    while (! done.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    host.join();
}

void letTheMessageThreadCatchUp()
{
    // The message queue is first in, first out: once this one has run, so have the earlier ones.
    auto dispatched = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([dispatched] { *dispatched = true; });
    const auto onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    while (! dispatched->load())
    {
        if (onMessageThread)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        else
            std::this_thread::yield();
    }
}
} // namespace qv_test::ara
