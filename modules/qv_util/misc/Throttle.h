#pragma once

#include <juce_core/juce_core.h>
#include <map>
#include <mutex>

namespace qv_util
{
/** A per-key limiter for events that could flood a service.

    At most `maxAllowed` events pass in the object's life (a budget that never refills),
    and one key passes at most once per `minPeriodMs`. A period of 0 limits only the total;
    an infinite period lets each key through once. Thread-safe. Callers usually keep one
    throttle as a function-local static.
*/
class Throttle
{
public:
    Throttle (int maxAllowed, double minPeriodMs);

    /** True when an event of this key may be sent now; records it as sent. */
    [[nodiscard]] bool shouldSend (const juce::String& key);

    /** Same rule with an explicit clock, so that tests need not wait. */
    [[nodiscard]] bool shouldSendAt (const juce::String& key, double nowMs);

private:
    const int maxAllowed;
    const double minPeriodMs;
    std::mutex lock;
    int allowedSoFar = 0;
    std::map<juce::String, double> lastAllowedMs;
};
} // namespace qv_util
