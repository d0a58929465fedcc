#pragma once

#include <juce_core/juce_core.h>
#include <deque>
#include <mutex>
#include <vector>

namespace qv_test
{
struct StubRequest
{
    juce::String method, path, body;
    juce::StringPairArray headers;   // keys as sent, looked up case-insensitively
};

struct StubResponse
{
    int status = 200;
    juce::String body;
    int delayMs = 0;          // wait before answering
    bool hangUp = false;      // close the connection without an answer
};

/** A tiny HTTP/1.1 server on 127.0.0.1 (a free port), one connection at a time. It answers
    with scripted responses in order, then with the default one, and records every request.
    Tests never contact any other address. */
class HttpStub : private juce::Thread
{
public:
    HttpStub();
    ~HttpStub() override;

    /** "http://127.0.0.1:<port>" */
    juce::String getBaseUrl() const;

    void queueResponse (StubResponse response);
    void setDefaultResponse (StubResponse response);
    /** Every request whose path starts with the text gets this answer, before the queued ones
        (for clients that send their requests in no fixed order). */
    void respondTo (const juce::String& pathStart, StubResponse response);

    std::vector<StubRequest> getRequests() const;
    int getRequestCount() const;
    bool waitForRequests (int count, int timeoutMs) const;

    /** An address on 127.0.0.1 where nothing listens: connections are refused at once. */
    static juce::String getUnusedLocalUrl();

private:
    void run() override;
    void serve (juce::StreamingSocket& connection);

    juce::StreamingSocket listener;
    int port = 0;
    mutable std::mutex lock;
    std::deque<StubResponse> queued;
    StubResponse defaultResponse;
    std::vector<std::pair<juce::String, StubResponse>> byPath;
    std::vector<StubRequest> requests;
};
} // namespace qv_test
