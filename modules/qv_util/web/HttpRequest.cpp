#include "HttpRequest.h"

#include <curl/curl.h>

#include <memory>
#include <string>

namespace qv_util
{
void RequestCanceller::cancel()
{
    const std::lock_guard<std::mutex> guard (lock);
    cancelled = true;

    if (wakeRunning)
        wakeRunning();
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

bool RequestCanceller::attach (std::function<void()> wakeRequest)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (cancelled)
        return false;

    wakeRunning = std::move (wakeRequest);
    return true;
}

void RequestCanceller::detach()
{
    const std::lock_guard<std::mutex> guard (lock);
    wakeRunning = nullptr;
}

namespace
{
    // The request runs libcurl's multi interface on the calling thread, so that a cancel from
    // another thread only has to wake its wait (curl_multi_wakeup may be called from any
    // thread); the transfer is always ended and freed by the thread that runs it.
    void initialiseCurlOnce()
    {
        [[maybe_unused]] static const auto initialised = curl_global_init (CURL_GLOBAL_DEFAULT);
    }

    struct MultiDeleter { void operator() (CURLM* m) const { curl_multi_cleanup (m); } };
    struct EasyDeleter { void operator() (CURL* e) const { curl_easy_cleanup (e); } };
    struct HeaderListDeleter { void operator() (curl_slist* l) const { curl_slist_free_all (l); } };

    // Keeps the answer up to the limit; past it the transfer is stopped and nothing is kept,
    // so that a hostile or broken server cannot make us allocate without bound.
    struct Answer
    {
        std::string bytes;
        size_t limit = 0;
        bool tooLarge = false;
    };

    size_t receive (char* data, size_t size, size_t count, void* user)
    {
        auto& answer = *static_cast<Answer*> (user);
        const auto n = size * count;

        if (answer.bytes.size() + n > answer.limit)
        {
            answer.tooLarge = true;
            answer.bytes.clear();
            return 0;   // anything but n ends the transfer
        }

        answer.bytes.append (data, n);
        return n;
    }

    curl_slist* makeHeaderList (const juce::String& lines)
    {
        curl_slist* list = nullptr;

        for (const auto& line : juce::StringArray::fromLines (lines))
        {
            if (line.trim().isEmpty())
                continue;

            auto* longer = curl_slist_append (list, line.toRawUTF8());
            if (longer == nullptr)
            {
                curl_slist_free_all (list);
                return nullptr;
            }
            list = longer;
        }

        return list;
    }

    // The behaviour the product had with JUCE's web stream: redirects followed (up to five),
    // the connection time-out also bounds a stalled transfer (under 100 bytes a second).
    void setOptions (CURL* easy, const HttpRequest& request, const std::string& address,
                     const std::string& userAgent, curl_slist* headers, Answer& answer)
    {
        curl_easy_setopt (easy, CURLOPT_URL, address.c_str());
        curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt (easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt (easy, CURLOPT_USERAGENT, userAgent.c_str());
        curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, receive);
        curl_easy_setopt (easy, CURLOPT_WRITEDATA, &answer);

        if (headers != nullptr)
            curl_easy_setopt (easy, CURLOPT_HTTPHEADER, headers);

        const auto isPost = request.command == "POST";
        if (isPost)
        {
            curl_easy_setopt (easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) request.body.getNumBytesAsUTF8());
            curl_easy_setopt (easy, CURLOPT_COPYPOSTFIELDS, request.body.toRawUTF8());
        }
        else if (request.command != "GET")
        {
            curl_easy_setopt (easy, CURLOPT_CUSTOMREQUEST, request.command.toRawUTF8());
        }

        if (request.connectionTimeoutMs > 0)
        {
            const auto seconds = ((long) request.connectionTimeoutMs + 999) / 1000;
            curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) request.connectionTimeoutMs);
            curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, 100L);
            curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME, seconds);
        }
    }

    // Runs the transfer to its end, or until the canceller asks it to stop; the result of the
    // transfer, or CURLE_ABORTED_BY_CALLBACK when it was cancelled.
    CURLcode runTransfer (CURLM* multi, CURL* easy, const RequestCanceller* canceller)
    {
        for (;;)
        {
            int running = 0;
            if (curl_multi_perform (multi, &running) != CURLM_OK)
                return CURLE_FAILED_INIT;

            if (running == 0)
                break;

            if (canceller != nullptr && canceller->isCancelled())
                return CURLE_ABORTED_BY_CALLBACK;

            if (curl_multi_poll (multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
                return CURLE_FAILED_INIT;
        }

        int left = 0;
        while (auto* message = curl_multi_info_read (multi, &left))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                return message->data.result;

        return CURLE_FAILED_INIT;
    }
} // namespace

HttpResponse performHttpRequest (const HttpRequest& request)
{
    HttpResponse response;
    initialiseCurlOnce();

    const std::unique_ptr<CURLM, MultiDeleter> multi (curl_multi_init());
    const std::unique_ptr<CURL, EasyDeleter> easy (curl_easy_init());
    const std::unique_ptr<curl_slist, HeaderListDeleter> headers (makeHeaderList (request.extraHeaders));

    if (multi == nullptr || easy == nullptr || (request.extraHeaders.trim().isNotEmpty() && headers == nullptr))
        return response;

    const auto address = request.url.toString (true).toStdString();
    const auto userAgent = std::string ("curl/") + curl_version_info (CURLVERSION_NOW)->version;
    Answer answer;
    answer.limit = (size_t) juce::jmax (0, request.maxResponseBytes);
    setOptions (easy.get(), request, address, userAgent, headers.get(), answer);

    if (curl_multi_add_handle (multi.get(), easy.get()) != CURLM_OK)
        return response;

    auto* const m = multi.get();
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;

    if (request.canceller == nullptr || request.canceller->attach ([m] { curl_multi_wakeup (m); }))
    {
        result = runTransfer (m, easy.get(), request.canceller);

        if (request.canceller != nullptr)
            request.canceller->detach();
    }

    long status = 0;
    if (curl_easy_getinfo (easy.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        status = 0;

    curl_multi_remove_handle (m, easy.get());

    // An answer counts only when it arrived whole (or was refused for its size): a cut-off
    // or cancelled transfer is no answer.
    const auto complete = result == CURLE_OK || (result == CURLE_WRITE_ERROR && answer.tooLarge);
    if (! complete || status == 0)
        return response;

    response.connected = true;
    response.statusCode = (int) status;
    response.tooLarge = answer.tooLarge;
    if (! answer.tooLarge)
        response.body = juce::String::fromUTF8 (answer.bytes.data(), (int) answer.bytes.size());

    return response;
}
} // namespace qv_util
