#pragma once

#include <juce_core/juce_core.h>

namespace qv_util
{
/** The base address of the maker's web API (update checks, messages, user merge).

    It is a build setting (QV_WEB_API_BASE_URL), empty by default; empty means "off": no
    request to the web API is ever made. The product, or a test with a local server, may
    replace it at run time. Thread-safe.
*/
juce::String getWebApiBaseUrl();
void setWebApiBaseUrl (const juce::String& baseUrl);

/** True when a base address is set. */
[[nodiscard]] bool isWebApiEnabled();
} // namespace qv_util
