/*
 * Holds the one analytics service setting of the process behind a mutex. It starts with the
 * build's values, and callers get a copy or replace it whole.
 */
#include "AnalyticsService.h"

#include <mutex>

#ifndef QV_ANALYTICS_BASE_URL
 #define QV_ANALYTICS_BASE_URL ""
#endif
#ifndef QV_ANALYTICS_TOKEN
 #define QV_ANALYTICS_TOKEN ""
#endif

namespace qv_instrumentation
{
namespace
{
    std::mutex& serviceLock()
    {
        static std::mutex lock;
        return lock;
    }

    AnalyticsService& storage()
    {
        static AnalyticsService service { juce::String (QV_ANALYTICS_BASE_URL).trimCharactersAtEnd ("/"),
                                          QV_ANALYTICS_TOKEN };
        return service;
    }
} // namespace

AnalyticsService getAnalyticsService()
{
    const std::lock_guard<std::mutex> guard (serviceLock());
    return storage();
}

void setAnalyticsService (const AnalyticsService& service)
{
    const std::lock_guard<std::mutex> guard (serviceLock());
    // The end slash goes because the transport appends paths: a base ending in "/" would otherwise
    // give "//track".
    storage() = { service.baseUrl.trim().trimCharactersAtEnd ("/"), service.token.trim() };
}
} // namespace qv_instrumentation
