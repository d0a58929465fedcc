#pragma once

#include <juce_core/juce_core.h>

namespace qv_instrumentation
{
/** Where analytics go: the ingestion host's base address and the project token.

    Both are build settings (QV_ANALYTICS_BASE_URL, QV_ANALYTICS_TOKEN), empty by default;
    while either is empty nothing is sent. The product or a test may replace them at run
    time; a client reads them when it is created. Thread-safe.
*/
struct AnalyticsService
{
    juce::String baseUrl;
    juce::String token;

    [[nodiscard]] bool isConfigured() const { return baseUrl.isNotEmpty() && token.isNotEmpty(); }
};

AnalyticsService getAnalyticsService();
void setAnalyticsService (const AnalyticsService& service);
} // namespace qv_instrumentation
