/*
 * Runs blocking JSON requests through performHttpRequest and turns the answers into plain values.
 * Both requests treat the body as foreign text: it goes through parseOutsideJson, and only a JSON
 * object comes back to the caller. The GET gives up at the first failed check, while the POST
 * keeps the status even when the body is of no use. Nothing is shared between calls apart from the
 * canceller the caller may pass in.
 */
#include "UpdateManager.h"

#include "../logging/Logger.h"
#include "../text/CheckedParsing.h"

namespace qv_util
{
std::optional<juce::DynamicObject> UpdateManager::fetchJsonObjectFromUrl (const juce::URL& url, RequestCanceller* canceller)
{
    // A copy moved in: copy-assigning a juce::URL copies its (empty) POST data with a null
    // pointer, which is undefined behaviour.
    HttpRequest request;
    request.url = juce::URL (url);
    request.command = "GET";
    request.connectionTimeoutMs = 10000;
    request.canceller = canceller;

    const auto response = performHttpRequest (request);

    if (! response.connected)
    {
        logDebug ("UpdateManager::fetchJsonObjectFromUrl - Failed to create input stream");
        return std::nullopt;
    }

    if (response.statusCode != 200)
    {
        logDebug ("UpdateManager::fetchJsonObjectFromUrl -Failed to connect to update server. Status code: "
                  + juce::String (response.statusCode));
        return std::nullopt;
    }

    if (response.tooLarge)
    {
        logDebug ("UpdateManager::fetchJsonObjectFromUrl - The response was too large and was ignored");
        return std::nullopt;
    }

    // Text that does not parse becomes a void var, so bad JSON and JSON of another kind, such as
    // [1,2], both end at the null object below.
    const auto parsed = parseOutsideJson (response.body).value_or (juce::var());
    if (auto* object = parsed.getDynamicObject())
        return juce::DynamicObject (*object);

    logDebug ("UpdateManager::fetchJsonObjectFromUrl - Failed to parse JSON response");
    return std::nullopt;
}

JsonPostResult postJsonToUrl (const juce::URL& url, const juce::var& body, int timeoutMs, RequestCanceller* canceller)
{
    HttpRequest request;
    request.url = juce::URL (url);   // moved in, as above
    request.command = "POST";
    request.body = juce::JSON::toString (body, true, 15);
    request.extraHeaders = "Content-Type: application/json";
    request.connectionTimeoutMs = timeoutMs;
    request.canceller = canceller;

    const auto response = performHttpRequest (request);
    JsonPostResult result;

    if (! response.connected)
    {
        logWarning ("postJsonToUrl - no response from " + url.toString (false));
        return result;
    }

    result.statusCode = response.statusCode;

    // An oversized body is not parsed, but its status code is still reported.
    const auto parsed = response.tooLarge ? juce::var() : parseOutsideJson (response.body).value_or (juce::var());
    if (auto* object = parsed.getDynamicObject())
        result.answer = juce::DynamicObject (*object);
    else
        logWarning ("postJsonToUrl - response from " + url.toString (false)
                    + " was not a JSON object. Status code: " + juce::String (result.statusCode));

    return result;
}

// Compares the parts as numbers from the left, and the first difference decides: 2.0.15 against
// 2.0.9 compares 15 with 9, so it is not lower.
bool isVersionLower (const juce::String& a, const juce::String& b)
{
    const auto partsA = juce::StringArray::fromTokens (a, ".", {});
    const auto partsB = juce::StringArray::fromTokens (b, ".", {});
    const auto common = juce::jmin (partsA.size(), partsB.size());

    for (int i = 0; i < common; ++i)
    {
        const auto x = partsA[i].getLargeIntValue();
        const auto y = partsB[i].getLargeIntValue();

        if (x != y)
            return x < y;
    }

    // All shared parts are equal here, so the version with fewer parts is the lower one; an empty
    // text is lower than any other.
    return partsA.size() < partsB.size();
}
} // namespace qv_util
