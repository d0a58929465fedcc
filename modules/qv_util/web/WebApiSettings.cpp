/*
 * Keeps one base address for the whole process behind a mutex: readers get their own copy, and the
 * setter trims the text before storing it.
 */
#include "WebApiSettings.h"

#include <mutex>

#ifndef QV_WEB_API_BASE_URL
 #define QV_WEB_API_BASE_URL ""
#endif

namespace qv_util
{
namespace
{
    std::mutex& settingsLock()
    {
        static std::mutex lock;
        return lock;
    }

    // Returns a reference into shared state, so callers hold settingsLock for as long as they use
    // it.
    juce::String& baseUrlStorage()
    {
        static juce::String value { QV_WEB_API_BASE_URL };
        return value;
    }
} // namespace

juce::String getWebApiBaseUrl()
{
    const std::lock_guard<std::mutex> guard (settingsLock());
    return baseUrlStorage();
}

void setWebApiBaseUrl (const juce::String& baseUrl)
{
    const std::lock_guard<std::mutex> guard (settingsLock());
    // A trailing slash would double up with the request paths.
    baseUrlStorage() = baseUrl.trim().trimCharactersAtEnd ("/");
}

bool isWebApiEnabled()
{
    return getWebApiBaseUrl().isNotEmpty();
}
} // namespace qv_util
