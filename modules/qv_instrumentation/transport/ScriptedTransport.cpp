/*
 * Each send takes the mutex, counts the call, stores its arguments and answers through nextResult,
 * so a reader sees a call either recorded in full or not at all. The getters take the same mutex
 * and return copies, which later sends do not change.
 */
#include "ScriptedTransport.h"

namespace qv_instrumentation
{
void ScriptedTransport::queueResults (std::initializer_list<SendResult> r)
{
    const std::lock_guard<std::mutex> guard (lock);
    results.insert (results.end(), r.begin(), r.end());
}

void ScriptedTransport::setDefaultResult (SendResult result)
{
    const std::lock_guard<std::mutex> guard (lock);
    defaultResult = result;
}

// Takes no lock itself: track and engage call it with the mutex held, and std::mutex must not be
// locked twice by one thread. Both draw on the same queue, so results go out in call order,
// whichever of the two asks.
SendResult ScriptedTransport::nextResult()
{
    if (results.empty())
        return defaultResult;

    const auto r = results.front();
    results.pop_front();
    return r;
}

SendResult ScriptedTransport::track (const std::vector<Event>& batch, const juce::String& distinctId)
{
    const std::lock_guard<std::mutex> guard (lock);
    ++trackCalls;
    batches.push_back (batch);
    lastDistinctId = distinctId;

    const auto r = nextResult();
    // The batch was recorded above whatever the answer. One that is refused and then sent again
    // appears twice in batches but once in accepted.
    if (r == SendResult::accepted)
        accepted.insert (accepted.end(), batch.begin(), batch.end());
    return r;
}

SendResult ScriptedTransport::engage (const juce::String& distinctId, const Properties& profile)
{
    const std::lock_guard<std::mutex> guard (lock);
    ++engageCalls;
    profiles.push_back (profile);
    lastDistinctId = distinctId;
    return nextResult();
}

int ScriptedTransport::getTrackCalls() const { const std::lock_guard<std::mutex> g (lock); return trackCalls; }
int ScriptedTransport::getEngageCalls() const { const std::lock_guard<std::mutex> g (lock); return engageCalls; }
std::vector<std::vector<Event>> ScriptedTransport::getBatches() const { const std::lock_guard<std::mutex> g (lock); return batches; }
std::vector<Event> ScriptedTransport::getAcceptedEvents() const { const std::lock_guard<std::mutex> g (lock); return accepted; }
std::vector<Properties> ScriptedTransport::getProfiles() const { const std::lock_guard<std::mutex> g (lock); return profiles; }
juce::String ScriptedTransport::getLastDistinctId() const { const std::lock_guard<std::mutex> g (lock); return lastDistinctId; }
} // namespace qv_instrumentation
