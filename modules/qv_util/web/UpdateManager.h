#pragma once

#include "HttpRequest.h"

#include <juce_core/juce_core.h>
#include <optional>

namespace qv_util
{
/** The GET request of the update and message checks. */
struct UpdateManager
{
    /** GETs the address and returns its answer when it is a JSON object with status 200.
        Blocks for the request: call it off the message thread. A canceller lets an owner
        abort it. */
    static std::optional<juce::DynamicObject> fetchJsonObjectFromUrl (const juce::URL& url,
                                                                      RequestCanceller* canceller = nullptr);
};

struct JsonPostResult
{
    int statusCode = 0;                          // 0 when there was no answer
    std::optional<juce::DynamicObject> answer;   // the answer when it is a JSON object
};

/** POSTs `body` as JSON and returns the status and the answer object (whatever the status).
    Blocks for the request: call it off the message thread. */
JsonPostResult postJsonToUrl (const juce::URL& url, const juce::var& body, int timeoutMs,
                              RequestCanceller* canceller = nullptr);

/** Dotted version comparison: 2.0.15 is lower than 2.0.16, 2.1 and 2.0.15.1. */
[[nodiscard]] bool isVersionLower (const juce::String& a, const juce::String& b);
} // namespace qv_util
