/*
 * Passes events through one atomic function pointer that may be swapped at any time.
 */
#include "AnalyticsHook.h"

#include <atomic>

namespace qv_util
{
namespace
{
    std::atomic<AnalyticsEventSink> eventSink { nullptr };
}

void setAnalyticsEventSink (AnalyticsEventSink sink) noexcept
{
    eventSink.store (sink);
}

void forwardAnalyticsEvent (const juce::String& eventName, const juce::StringPairArray& properties)
{
    // Loaded once, so the pointer tested is the pointer called.
    if (auto* sink = eventSink.load())
        sink (eventName, properties);
}
} // namespace qv_util
