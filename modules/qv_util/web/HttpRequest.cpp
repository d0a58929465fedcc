#include "HttpRequest.h"

#include "../text/Utf8Text.h"

namespace qv_util
{
void RequestCanceller::cancel()
{
    const std::lock_guard<std::mutex> guard (lock);
    cancelled = true;

    if (running != nullptr)
        running->cancel();
}

void RequestCanceller::reset()
{
    const std::lock_guard<std::mutex> guard (lock);
    cancelled = false;
}

bool RequestCanceller::isCancelled() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return cancelled;
}

bool RequestCanceller::attach (juce::WebInputStream* stream)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (cancelled)
        return false;

    running = stream;
    return true;
}

void RequestCanceller::detach (juce::WebInputStream* stream)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (running == stream)
        running = nullptr;
}

namespace
{
    // Reads until the end of the stream, giving up (and keeping nothing) past the limit,
    // so that a hostile or broken server cannot make us allocate without bound.
    bool readLimited (juce::InputStream& in, int maxBytes, juce::MemoryBlock& out)
    {
        juce::MemoryOutputStream buffer (out, false);
        char chunk[8192];

        for (;;)
        {
            const auto n = in.read (chunk, (int) sizeof (chunk));
            if (n <= 0)
                break;

            if ((juce::int64) buffer.getDataSize() + n > (juce::int64) maxBytes)
                return false;

            buffer.write (chunk, (size_t) n);
        }

        buffer.flush();
        return true;
    }
} // namespace

HttpResponse performHttpRequest (const HttpRequest& request)
{
    HttpResponse response;
    const auto isPost = request.command == "POST";
    const auto url = isPost ? request.url.withPOSTData (request.body) : request.url;

    juce::WebInputStream stream (url, isPost);
    stream.withConnectionTimeout (request.connectionTimeoutMs)
          .withCustomRequestCommand (request.command);

    if (request.extraHeaders.isNotEmpty())
        stream.withExtraHeaders (request.extraHeaders);

    if (request.canceller != nullptr && ! request.canceller->attach (&stream))
        return response;

    const auto connected = stream.connect (nullptr);
    response.statusCode = connected ? stream.getStatusCode() : 0;
    response.connected = connected && response.statusCode != 0;

    if (response.connected)
    {
        juce::MemoryBlock data;
        if (readLimited (stream, juce::jmax (0, request.maxResponseBytes), data))
            response.body = stringFromUtf8Replacing (data.getData(), data.getSize());
        else
            response.tooLarge = true;
    }

    if (request.canceller != nullptr)
        request.canceller->detach (&stream);

    return response;
}
} // namespace qv_util
