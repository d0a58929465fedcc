/*
 * Serves scripted HTTP answers from a background thread, so that client code can be tested over a
 * real socket. The constructor binds a port and starts run(), which accepts connections and passes
 * them to serve() one by one; serve() reads a request, records it, picks an answer and sends it.
 * The scripts and the recorded requests are shared with the test's thread under one mutex, which
 * is not held during socket work or delays.
 */
#include "HttpStub.h"

#include <algorithm>
#include <csignal>

namespace qv_test
{
HttpStub::HttpStub() : juce::Thread ("HttpStub")
{
    // A client that gives up mid-answer must not kill the test program with SIGPIPE.
    std::signal (SIGPIPE, SIG_IGN);

    // Port 0 lets the system choose a free port, so several stubs can run side by side.
    if (! listener.createListener (0, "127.0.0.1"))
        throw std::runtime_error ("HttpStub: could not listen on 127.0.0.1");

    // The port is set before the thread starts and not changed later, so getBaseUrl() needs no
    // lock.
    port = listener.getBoundPort();
    startThread();
}

HttpStub::~HttpStub()
{
    // The exit flag comes first: it ends the loop in run() and cuts a delay in serve() short. The
    // thread then gets up to five seconds to finish, before the members it uses are destroyed.
    signalThreadShouldExit();
    listener.close();
    stopThread (5000);
}

juce::String HttpStub::getBaseUrl() const
{
    return "http://127.0.0.1:" + juce::String (port);
}

void HttpStub::queueResponse (StubResponse response)
{
    const std::lock_guard<std::mutex> guard (lock);
    queued.push_back (std::move (response));
}

void HttpStub::setDefaultResponse (StubResponse response)
{
    const std::lock_guard<std::mutex> guard (lock);
    defaultResponse = std::move (response);
}

void HttpStub::respondTo (const juce::String& pathStart, StubResponse response)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Entries are searched in the order they were added and are not used up, so the earliest
    // matching one answers each time.
    byPath.emplace_back (pathStart, std::move (response));
}

std::vector<StubRequest> HttpStub::getRequests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return requests;
}

int HttpStub::getRequestCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) requests.size();
}

// Counts all requests since construction, polling every 5 ms. A request is recorded before its
// answer is delayed or sent, so this can return true while the client is still waiting.
bool HttpStub::waitForRequests (int count, int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (getRequestCount() < count)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}

juce::String HttpStub::getUnusedLocalUrl()
{
    juce::StreamingSocket probe;
    probe.createListener (0, "127.0.0.1");
    const auto freePort = probe.getBoundPort();
    probe.close();
    return "http://127.0.0.1:" + juce::String (freePort);
}

void HttpStub::run()
{
    while (! threadShouldExit())
    {
        // Waiting at most 50 ms per turn lets the loop notice the exit flag soon. A timeout (0) or
        // an error (-1) leads back to the loop condition.
        if (listener.waitUntilReady (true, 50) != 1)
            continue;

        // The socket closes when this pointer goes out of scope, which is how serve() hangs up by
        // merely returning.
        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());
        if (connection != nullptr)
            serve (*connection);
    }
}

namespace
{
    // Appends exactly count bytes, taking at most 4096 at a time: 10000 bytes need at least three
    // reads (4096, 4096, 1808). It fails if the client pauses for 2 seconds or closes early.
    bool readExactly (juce::StreamingSocket& s, juce::MemoryBlock& into, int count)
    {
        while (count > 0)
        {
            char buffer[4096];
            if (s.waitUntilReady (true, 2000) != 1)
                return false;
            const auto n = s.read (buffer, juce::jmin (count, (int) sizeof (buffer)), false);
            if (n <= 0)
                return false;
            into.append (buffer, (size_t) n);
            count -= n;
        }
        return true;
    }
} // namespace

void HttpStub::serve (juce::StreamingSocket& connection)
{
    // Headers, byte by byte up to the blank line: requests are small.
    juce::String head;
    while (! head.endsWith ("\r\n\r\n"))
    {
        char c;
        // Reading single bytes leaves the start of the body in the socket for readExactly(). A
        // request given up here is not recorded.
        if (connection.waitUntilReady (true, 2000) != 1 || connection.read (&c, 1, false) != 1)
            return;
        head += juce::String::charToString ((juce::juce_wchar) (unsigned char) c);
        if (head.length() > 64 * 1024)
            return;
    }

    StubRequest request;
    auto lines = juce::StringArray::fromLines (head.trimEnd());
    // "POST /prod/merge-user HTTP/1.1" splits into method, path and version. StringArray returns
    // an empty string for an index past its end, so a short line leaves fields empty.
    const auto firstLine = juce::StringArray::fromTokens (lines[0], " ", {});
    request.method = firstLine[0];
    request.path = firstLine[1];

    for (int i = 1; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        if (line.containsChar (':'))
            request.headers.set (line.upToFirstOccurrenceOf (":", false, false).trim(),
                                 line.fromFirstOccurrenceOf (":", false, false).trim());
    }

    // A client that sent this header may hold its body back until the interim answer arrives, and
    // the read below would then time out. The text is 25 bytes long.
    if (request.headers["Expect"].equalsIgnoreCase ("100-continue"))
        connection.write ("HTTP/1.1 100 Continue\r\n\r\n", 25);

    const auto length = request.headers["Content-Length"].getIntValue();
    juce::MemoryBlock body;
    if (length > 0 && ! readExactly (connection, body, length))
        return;
    request.body = body.toString();

    StubResponse response;
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Recorded before an answer is chosen, so requests that end in a hang-up count too.
        requests.push_back (request);
        const auto answer = std::find_if (byPath.begin(), byPath.end(),
                                          [&request] (const auto& entry) { return request.path.startsWith (entry.first); });
        if (answer != byPath.end())
        {
            response = answer->second;
        }
        else if (! queued.empty())
        {
            response = queued.front();
            queued.pop_front();
        }
        else
        {
            response = defaultResponse;
        }
    }

    // Sleeping in 10 ms steps lets the destructor interrupt a long delay.
    for (int waited = 0; waited < response.delayMs && ! threadShouldExit(); waited += 10)
        juce::Thread::sleep (10);

    if (response.hangUp)
        return;

    // Content-Length counts bytes, not characters, so the body is turned into UTF-8 first: an e
    // with an acute accent is one character but two bytes.
    const auto bodyUtf8 = response.body.toStdString();
    const auto text = "HTTP/1.1 " + juce::String (response.status) + " Stub\r\n"
                      "Content-Type: text/plain\r\n"
                      "Content-Length: " + juce::String ((juce::int64) bodyUtf8.size()) + "\r\n"
                      "Connection: close\r\n\r\n";
    const auto headUtf8 = text.toStdString();
    connection.write (headUtf8.data(), (int) headUtf8.size());

    for (size_t sent = 0; sent < bodyUtf8.size();)
    {
        // A write may take less than it was offered, so sent advances by the number reported.
        const auto n = connection.write (bodyUtf8.data() + sent, (int) juce::jmin<size_t> (65536, bodyUtf8.size() - sent));
        if (n <= 0)
            break;
        sent += (size_t) n;
    }
}
} // namespace qv_test
