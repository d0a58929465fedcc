#pragma once

#include <juce_core/juce_core.h>
#include <mutex>

namespace qv_util
{
/** Lets one thread cancel the blocking web request that another thread runs.

    A request registers its stream here while it runs; cancel() aborts it and makes every
    later request through this object fail at once, so that an owner can stop a worker
    without waiting for a dead network. Thread-safe.
*/
class RequestCanceller
{
public:
    RequestCanceller() = default;

    /** Aborts the running request (if any) and every later one. */
    void cancel();

    /** Allows requests again after cancel(). */
    void reset();

    [[nodiscard]] bool isCancelled() const;

    /** For the request functions: registers the running stream; false when already cancelled. */
    bool attach (juce::WebInputStream* stream);
    void detach (juce::WebInputStream* stream);

private:
    mutable std::mutex lock;
    juce::WebInputStream* running = nullptr;
    bool cancelled = false;

    JUCE_DECLARE_NON_COPYABLE (RequestCanceller)
};

/** One HTTP request to a web service. */
struct HttpRequest
{
    juce::URL url;
    juce::String command { "GET" };     // "GET" or "POST"
    juce::String body;                  // sent as POST data when the command is "POST"
    juce::String extraHeaders;          // "Name: value\n" lines
    int connectionTimeoutMs = 10000;
    int maxResponseBytes = 1024 * 1024; // larger answers are not read into memory
    RequestCanceller* canceller = nullptr;
};

struct HttpResponse
{
    bool connected = false;   // an HTTP answer arrived (any status)
    int statusCode = 0;       // 0 when there was no answer
    juce::String body;        // the whole answer as text (empty when too large)
    bool tooLarge = false;    // the answer exceeded maxResponseBytes and was not kept
};

/** Sends the request and reads the whole answer on the calling thread.
    Blocks for up to the connection time-out plus the transfer: never call it on the
    message thread. */
HttpResponse performHttpRequest (const HttpRequest& request);
} // namespace qv_util
