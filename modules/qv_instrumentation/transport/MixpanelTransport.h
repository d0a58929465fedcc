#pragma once

#include "AnalyticsService.h"
#include "ITransport.h"

#include <qv_util/web/HttpRequest.h>

namespace qv_instrumentation
{
/** Sends events and the device profile to the analytics service's "/track" and "/engage"
    endpoints. While the service is not configured it sends nothing and drops what it is
    given, so that nothing piles up on disk. */
class MixpanelTransport : public ITransport
{
public:
    explicit MixpanelTransport (AnalyticsService service = getAnalyticsService());

    SendResult track (const std::vector<Event>& batch, const juce::String& distinctId) override;
    SendResult engage (const juce::String& distinctId, const Properties& profile) override;
    void cancelRunningRequest() override;

    static constexpr int connectionTimeoutMs = 10000;

private:
    SendResult post (const juce::String& path, const juce::String& body, int count);

    const AnalyticsService service;
    qv_util::RequestCanceller canceller;
    bool notConfiguredLogged = false;
};

/** "operating_system" -> "$os", "os_version" -> "$os_version", "insert_id" -> "$insert_id". */
[[nodiscard]] Properties renameReservedKeys (const Properties& properties);

/** The track body: one object per event with "event" and "properties" (the event's
    properties, then "token", "distinct_id", "time", "$insert_id"). One line. */
[[nodiscard]] juce::String buildTrackBody (const std::vector<Event>& batch, const juce::String& distinctId, const juce::String& token);

/** The engage body: [{"$token", "$distinct_id", "$set": profile}]. One line. */
[[nodiscard]] juce::String buildEngageBody (const juce::String& distinctId, const Properties& profile, const juce::String& token);

/** A 200 answer counts as accepted when it is "1" or a JSON object whose "status" is 1. */
[[nodiscard]] bool isAcceptedResponse (const juce::String& response);

/** Decides what happens to `count` events after an answer, and logs it. */
SendResult classifyResponse (int status, const juce::String& response, bool connected, int count);
} // namespace qv_instrumentation
