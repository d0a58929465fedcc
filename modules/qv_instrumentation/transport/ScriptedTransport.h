#pragma once

#include "ITransport.h"

#include <deque>
#include <mutex>

namespace qv_instrumentation
{
/** A transport for self-tests: answers each call with the next scripted result (or the
    default one), and records what it was given. Thread-safe, since tests read it while
    the worker sends. */
class ScriptedTransport : public ITransport
{
public:
    explicit ScriptedTransport (SendResult defaultResultIn = SendResult::accepted) : defaultResult (defaultResultIn) {}

    void queueResults (std::initializer_list<SendResult> results);
    void setDefaultResult (SendResult result);

    SendResult track (const std::vector<Event>& batch, const juce::String& distinctId) override;
    SendResult engage (const juce::String& distinctId, const Properties& profile) override;

    int getTrackCalls() const;
    int getEngageCalls() const;
    std::vector<std::vector<Event>> getBatches() const;
    std::vector<Event> getAcceptedEvents() const;
    std::vector<Properties> getProfiles() const;
    juce::String getLastDistinctId() const;

private:
    SendResult nextResult();

    mutable std::mutex lock;
    std::deque<SendResult> results;
    SendResult defaultResult;
    int trackCalls = 0, engageCalls = 0;
    std::vector<std::vector<Event>> batches;
    std::vector<Event> accepted;
    std::vector<Properties> profiles;
    juce::String lastDistinctId;
};
} // namespace qv_instrumentation
