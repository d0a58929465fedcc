/*
 * Turns batches of events and device profiles into JSON and posts them to the analytics service,
 * then reduces the answer to accepted, rejected or retryLater. track and engage build their bodies
 * with the free functions below and share post, which checks the configuration, performs the
 * request and hands the outcome to classifyResponse. The request blocks its calling thread, and
 * cancelRunningRequest can end it from another thread through the shared canceller.
 */
#include "MixpanelTransport.h"

#include <qv_util/qv_util.h>

namespace qv_instrumentation
{
namespace
{
    // Answers go into warnings; a broken server must not flood the log.
    juce::String abbreviated (const juce::String& response)
    {
        constexpr int maxLength = 200;
        // A response of 250 characters becomes its first 200 plus "...", 203 in all.
        return response.length() <= maxLength ? response : response.substring (0, maxLength) + "...";
    }
} // namespace

MixpanelTransport::MixpanelTransport (AnalyticsService serviceIn)
    : service (std::move (serviceIn))
{
}

SendResult MixpanelTransport::track (const std::vector<Event>& batch, const juce::String& distinctId)
{
    // Reporting success lets the caller finish an empty batch without a request.
    if (batch.empty())
        return SendResult::accepted;

    return post ("/track", buildTrackBody (batch, distinctId, service.token), (int) batch.size());
}

SendResult MixpanelTransport::engage (const juce::String& distinctId, const Properties& profile)
{
    return post ("/engage", buildEngageBody (distinctId, profile, service.token), 1);
}

void MixpanelTransport::cancelRunningRequest()
{
    canceller.cancel();
}

SendResult MixpanelTransport::post (const juce::String& path, const juce::String& body, int count)
{
    if (! service.isConfigured())
    {
        // The exchange sets the flag and returns its old value, so the message appears once per
        // transport however often sending is attempted.
        if (! std::exchange (notConfiguredLogged, true))
            qv_util::logDebug ("Instrumentation: no analytics service is configured, events are not sent");
        return SendResult::rejected;
    }

    const auto endpoint = service.baseUrl + path;

    // The body carries the token and the distinct id: only its size goes into the log.
    qv_util::logTrace ("Instrumentation: POST " + endpoint + " (" + juce::String (count) + " item(s), "
                       + juce::String (body.getNumBytesAsUTF8()) + " bytes)");

    qv_util::HttpRequest request;
    request.url = juce::URL (endpoint);
    request.command = "POST";
    request.body = body;
    request.extraHeaders = "Content-Type: application/json\nAccept: text/plain\n";
    request.connectionTimeoutMs = connectionTimeoutMs;
    // An answer can hold at most 65536 bytes, so a misbehaving server cannot make the client
    // buffer an endless body.
    request.maxResponseBytes = 64 * 1024;
    // The request points at this object's own canceller, so the transport must outlive the call.
    request.canceller = &canceller;

    const auto response = qv_util::performHttpRequest (request);
    // The placeholder is neither "1" nor a JSON object, so a 200 with an oversized body ends up as
    // rejected.
    const auto text = response.tooLarge ? juce::String ("<response too large>") : response.body.trim();
    return classifyResponse (response.statusCode, text, response.connected, count);
}

Properties renameReservedKeys (const Properties& properties)
{
    static const std::map<juce::String, juce::String> renames {
        { "operating_system", "$os" }, { "os_version", "$os_version" }, { "insert_id", "$insert_id" }
    };

    Properties out;
    for (const auto& [key, value] : properties)
    {
        const auto it = renames.find (key);
        // Two keys can meet here: "operating_system" and "$os" both land on "$os", and the one
        // visited last stays.
        out[it != renames.end() ? it->second : key] = value;   // later keys win
    }
    return out;
}

juce::String buildTrackBody (const std::vector<Event>& batch, const juce::String& distinctId, const juce::String& token)
{
    juce::Array<juce::var> events;

    for (const auto& e : batch)
    {
        const auto propsVar = toJsonObject (renameReservedKeys (e.properties));
        // The pointer is borrowed; propsVar keeps the object alive until it is added to the event
        // below.
        auto* propsObject = propsVar.getDynamicObject();
        // setProperty replaces a member of the same name in place.
        propsObject->setProperty ("token", token);
        propsObject->setProperty ("distinct_id", distinctId);
        propsObject->setProperty ("time", juce::var (e.time));
        // Renaming has already turned an "insert_id" property into "$insert_id", so this line
        // replaces it with the event's own id.
        propsObject->setProperty ("$insert_id", e.insertId);

        // Wrapping the object in a var below hands it to JUCE's reference counting, so it is not
        // deleted by hand.
        auto* object = new juce::DynamicObject();
        object->setProperty ("event", e.name);
        object->setProperty ("properties", propsVar);
        events.add (juce::var (object));
    }

    // Written on one line, with up to 15 decimal places for floating-point values.
    return juce::JSON::toString (juce::var (events), true, 15);
}

juce::String buildEngageBody (const juce::String& distinctId, const Properties& profile, const juce::String& token)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("$token", token);
    object->setProperty ("$distinct_id", distinctId);
    object->setProperty ("$set", toJsonObject (renameReservedKeys (profile)));

    juce::Array<juce::var> array;
    array.add (juce::var (object));
    return juce::JSON::toString (juce::var (array), true, 15);
}

bool isAcceptedResponse (const juce::String& responseIn)
{
    const auto response = responseIn.trim();

    // The service may answer with a bare number or an object. Anything that is not an object must
    // be exactly "1", which rules out "10" and "[1]".
    if (! response.startsWithChar ('{'))
        return response == "1";

    const auto parsed = qv_util::parseOutsideJson (response);
    if (! parsed.has_value())
        return false;

    const auto* object = parsed->getDynamicObject();
    // A missing status converts to 0 and so counts as refused, while the text "1" converts to 1
    // and is accepted.
    return object != nullptr && static_cast<int> (object->getProperty ("status")) == 1;
}

SendResult classifyResponse (int status, const juce::String& response, bool connected, int count)
{
    const auto n = juce::String (count);

    // This has to come first: without a connection the status may be 0, which would otherwise fall
    // through to the last branch and drop the events.
    if (! connected)
    {
        qv_util::logWarning ("Instrumentation: no response from Mixpanel (offline or connection failed), keeping " + n
                             + " event(s) for retry");
        return SendResult::retryLater;
    }

    // Being throttled or a server error can pass, so the same events may succeed later.
    if (status == 429 || status >= 500)
    {
        qv_util::logWarning ("Instrumentation: Mixpanel returned HTTP " + juce::String (status) + ", keeping " + n
                             + " event(s) for retry. Response: " + abbreviated (response));
        return SendResult::retryLater;
    }

    if (status == 200)
    {
        // A 200 alone is not enough, because the service can refuse the data in the body; sending
        // the same data again would not change that.
        if (isAcceptedResponse (response))
        {
            qv_util::logTrace ("Instrumentation: Mixpanel accepted " + n + " event(s)");
            return SendResult::accepted;
        }

        qv_util::logWarning ("Instrumentation: Mixpanel rejected " + n + " event(s) and they cannot be retried. Response: "
                             + abbreviated (response));
        return SendResult::rejected;
    }

    // What remains are statuses such as 204, 400, 401 or 413, and these are final whatever the
    // body says.
    qv_util::logWarning ("Instrumentation: Mixpanel returned HTTP " + juce::String (status) + ", dropping " + n
                         + " event(s) - retrying cannot help. Response: " + abbreviated (response));
    return SendResult::rejected;
}
} // namespace qv_instrumentation
