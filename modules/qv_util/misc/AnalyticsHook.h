#pragma once

#include <juce_core/juce_core.h>

namespace qv_util
{
/** The analytics entry point as seen from below the analytics module.

    The logger reports errors as analytics events, but qv_util sits below
    qv_instrumentation. The analytics client installs its entry point here when it comes
    to life; until then (and after it is gone) events are dropped, which is exactly what
    the client does without a living tracker.
*/
using AnalyticsEventSink = void (*) (const juce::String& eventName, const juce::StringPairArray& properties);

/** Installs (or, with nullptr, removes) the process-wide event sink. Thread-safe. */
void setAnalyticsEventSink (AnalyticsEventSink sink) noexcept;

/** Forwards one event to the installed sink, or drops it. Callable from any thread. */
void forwardAnalyticsEvent (const juce::String& eventName, const juce::StringPairArray& properties);
} // namespace qv_util
