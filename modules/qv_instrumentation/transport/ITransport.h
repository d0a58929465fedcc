#pragma once

#include "../events/Event.h"

#include <vector>

namespace qv_instrumentation
{
/** What the service made of a request. */
enum class SendResult : int
{
    accepted = 0,    // the service took the events
    rejected = 1,    // refused, or repeating cannot help: the events are dropped
    retryLater = 2   // no answer or a temporary failure: the events stay in the spool
};

/** How the client sends. Called only from the client's worker thread. */
class ITransport
{
public:
    virtual ~ITransport() = default;
    virtual SendResult track (const std::vector<Event>& batch, const juce::String& distinctId) = 0;
    virtual SendResult engage (const juce::String& distinctId, const Properties& profile) = 0;

    /** Called from another thread when the client shuts down: a running request should end
        at once rather than hold up the shutdown. */
    virtual void cancelRunningRequest() {}
};
} // namespace qv_instrumentation
