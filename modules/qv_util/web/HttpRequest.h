#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <mutex>

namespace qv_util
{
/** Lets one thread cancel the blocking web request that another thread runs.

    A request registers a way to wake it while it runs; cancel() sets the flag and wakes it,
    and the request thread itself then ends and frees its transfer, so nothing the request
    still uses is torn down from the cancelling thread. Every later request through this
    object fails at once until reset(), so that an owner can stop a worker without waiting
    for a dead network. Thread-safe.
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

    /** For the request functions: registers how to wake the running request (called under
        this object's lock, so it stays valid until detach()); false when already cancelled. */
    bool attach (std::function<void()> wakeRequest);
    void detach();

private:
    mutable std::mutex lock;
    std::function<void()> wakeRunning;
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
