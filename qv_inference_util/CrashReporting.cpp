/*
 * Records fatal signals and reported exceptions as JSON files in a reports folder and posts them
 * to the crash-report service from a separate thread. The start parses the endpoint, collects tags
 * and hardware into one shared state, installs the signal handlers and queues the files left by
 * earlier runs. Each report is on disk before it is sent and is deleted only once the service has
 * accepted or refused it, so the folder is the lasting queue and the one in memory holds only file
 * names. Closing restores the earlier handlers and then ends the thread.
 */
#include "CrashReporting.h"

#include <qv_util/qv_util.h>
#include <qv_util/web/HttpRequest.h>

#include <algorithm>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <unistd.h>

#ifndef QV_BRISQUEL_INFERENCE_SENTRY_DSN
 #define QV_BRISQUEL_INFERENCE_SENTRY_DSN ""
#endif

#ifndef QV_GIT_COMMIT
 #define QV_GIT_COMMIT "unknown"
#endif

namespace crash_reporting
{
namespace
{
    // Reports are sent from a thread of their own: the worker's main thread answers the
    // pipe, and an inference request must not wait for the crash-report service, nor the
    // start of the worker for the reports of earlier runs.
    class ReportSender : private juce::Thread
    {
    public:
        // The thread starts in the body, after the queue, lock and canceller have been
        // constructed, because run uses them at once. The client version in the header is the part
        // of release after its last underscore.
        explicit ReportSender (const ReportTarget& target)
            : juce::Thread ("crash report sender"),
              storeUrl (target.storeUrl),
              authHeader ("X-Sentry-Auth: Sentry sentry_version=7, sentry_key=" + target.publicKey
                          + ", sentry_client=qv_inference_util/"
                          + juce::String (release).fromLastOccurrenceOf ("_", false, false) + "\n")
        {
            startThread();
        }

        ~ReportSender() override
        {
            // Reports queued or in flight get a short while to go out; then the running
            // request is cancelled, and what was not sent stays for the next start.
            signalThreadShouldExit();
            notify();
            // The thread looks at the exit signal only when the queue is empty, so within the
            // grace time it keeps sending what is queued.
            if (! waitForThreadToExit (closeGraceMs))
            {
                canceller.cancel();
                // Waits without a limit, since the thread uses members that are gone once this
                // destructor returns.
                stopThread (-1);
            }
        }

        void add (const juce::File& report)
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                queue.push_back (report);
            }
            // A notification sent before the thread waits is kept, so a report added between its
            // look at the queue and its wait is not missed.
            notify();
        }

    private:
        // Longer than the grace time for closing, so a connection attempt that gets no answer can
        // still be running then and has to be cancelled.
        static constexpr int requestTimeoutMs = 5000;
        static constexpr int closeGraceMs = 2000;

        void run() override
        {
            for (;;)
            {
                std::optional<juce::File> next;
                {
                    // Held only to take one file, not while sending, so add does not wait for the
                    // network.
                    const std::lock_guard<std::mutex> guard (lock);
                    if (! queue.empty())
                    {
                        next = queue.front();
                        queue.pop_front();
                    }
                }

                // The queue comes before the exit signal: the thread ends only when there is
                // nothing left to send.
                if (next.has_value())
                    send (*next);
                else if (threadShouldExit())
                    return;
                else
                    wait (-1);
            }
        }

        // Sends one file and decides by the status whether it stays. 200 and 400 delete it; 429,
        // 503 or no answer keep it. A kept file is not queued again in this run;
        // findPendingReports picks it up at the next start.
        void send (const juce::File& report)
        {
            qv_util::HttpRequest request;
            request.url = juce::URL (storeUrl);
            request.command = "POST";
            request.body = report.loadFileAsString();
            request.extraHeaders = "Content-Type: application/json\n" + authHeader;
            request.connectionTimeoutMs = requestTimeoutMs;
            request.maxResponseBytes = 64 * 1024;
            request.canceller = &canceller;

            const auto response = qv_util::performHttpRequest (request);
            const auto status = response.statusCode;
            const auto accepted = response.connected && status >= 200 && status < 300;
            // Refused as malformed: it would be refused again, and must not stay in the queue.
            const auto refused = response.connected && status >= 400 && status < 500 && status != 429;

            if (accepted || refused)
            {
                report.deleteFile();
                if (refused)
                    qv_util::logWarning ("Crash report " + report.getFileName() + " refused with HTTP " + juce::String (status) + "; deleted");
            }
            else
            {
                qv_util::logWarning ("Crash report " + report.getFileName() + " not sent ("
                                     + (response.connected ? "HTTP " + juce::String (status) : juce::String ("no answer"))
                                     + "); kept for the next start");
            }
        }

        const juce::String storeUrl;
        const juce::String authHeader;  // holds the key: never logged
        qv_util::RequestCanceller canceller;
        std::mutex lock;
        std::deque<juce::File> queue;
    };

    // What the start fills and the other functions read. The sender stays null when the endpoint
    // is not valid, and reports are then only written to disk.
    struct State
    {
        bool started = false;
        juce::NamedValueSet tags;
        juce::var hardware;
        std::unique_ptr<ReportSender> sender;
    };

    // Built on the first call, so its use does not depend on the order in which static objects are
    // initialised.
    State& state()
    {
        static State s;
        return s;
    }

    // What the signal handler writes: prepared at start, since a handler may only call
    // async-signal-safe functions.
    char crashReportPath[4096] {};
    char crashReportHead[8192] {};
    // previousActions is matched to this list by index, so installing and restoring must walk both
    // in the same order.
    const int fatalSignals[] = { SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS };
    struct sigaction previousActions[std::size (fatalSignals)] {};

    // A write may take only part of the text, so it goes on from where the last one stopped. An
    // error or a write of nothing ends it, as a handler has nobody to report to.
    void writeAll (int fd, const char* text, size_t length)
    {
        while (length > 0)
        {
            const auto n = ::write (fd, text, length);
            if (n <= 0)
                return;
            text += n;
            length -= (size_t) n;
        }
    }

    // Completes the prepared report: the head ends right before the signal number, and this adds
    // the number and the two braces that close the exception and the event. It uses plain system
    // calls and stack buffers, because the heap and its locks may be in any state at a crash.
    void onFatalSignal (int signalNumber)
    {
        // The file is created here and not at the start, so a run without a crash leaves none.
        // Only the owner may read or write it.
        const int fd = ::open (crashReportPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);

        if (fd >= 0)
        {
            writeAll (fd, crashReportHead, ::strlen (crashReportHead));
            char digits[16];
            int n = 0, v = signalNumber;
            // Digits come out lowest first and are turned round below: 15 gives 5, then 1. The
            // loop runs at least once, so 0 would still give a digit.
            do
                digits[n++] = (char) ('0' + v % 10);
            while ((v /= 10) > 0 && n < 15);
            char number[16];
            for (int i = 0; i < n; ++i)
                number[i] = digits[n - 1 - i];
            writeAll (fd, number, (size_t) n);
            writeAll (fd, "}}\n", 3);
            ::close (fd);
        }

        // Then die as the signal would have made the process die.
        ::signal (signalNumber, SIG_DFL);
        ::raise (signalNumber);
    }

    // Builds the part shared by crashes and exceptions from the tags and hardware in the shared
    // state, which must therefore be filled before. Each new object is handed to a var, which owns
    // it by reference count.
    juce::var makeEvent (const juce::String& level)
    {
        auto* event = new juce::DynamicObject();
        event->setProperty ("event_id", juce::Uuid().toString());
        event->setProperty ("timestamp", juce::Time::getCurrentTime().toISO8601 (true));
        event->setProperty ("level", level);
        event->setProperty ("release", release);
        event->setProperty ("environment", environment);

        auto* tags = new juce::DynamicObject();
        for (const auto& tag : state().tags)
            tags->setProperty (tag.name, tag.value);
        event->setProperty ("tags", juce::var (tags));

        auto* contexts = new juce::DynamicObject();
        contexts->setProperty ("hardware", state().hardware);
        event->setProperty ("contexts", juce::var (contexts));
        return juce::var (event);
    }

    // Prepares everything the handler needs while allocating is still allowed. The event is built
    // now, so its id, time and tags are those of the start and not of the crash.
    void prepareCrashHandler()
    {
        const auto folder = getCrashReportsFolder();
        folder.createDirectory();
        // A new name for each run keeps this run's crash from overwriting a report that is still
        // waiting to be sent.
        const auto path = folder.getChildFile ("crash-" + juce::Uuid().toString() + ".json").getFullPathName();
        path.copyToUTF8 (crashReportPath, sizeof (crashReportPath));

        auto head = juce::JSON::toString (makeEvent ("fatal"), true);
        // Drops the event's closing brace and opens the exception: {"a": 1} becomes {"a": 1,
        // "exception": {"type": "FatalSignal", "signal": and the handler adds, for signal 11, 11}}
        // to finish it.
        head = head.upToLastOccurrenceOf ("}", false, false) + ", \"exception\": {\"type\": \"FatalSignal\", \"signal\": ";
        head.copyToUTF8 (crashReportHead, sizeof (crashReportHead));

        // Installed last, once both buffers are filled, since a signal may arrive right after the
        // first call.
        for (size_t i = 0; i < std::size (fatalSignals); ++i)
        {
            struct sigaction action {};
            action.sa_handler = onFatalSignal;
            sigemptyset (&action.sa_mask);
            // Puts the default action back as the handler is entered, so the same signal cannot
            // enter it a second time.
            action.sa_flags = (int) SA_RESETHAND;
            sigaction (fatalSignals[i], &action, &previousActions[i]);
        }
    }
    // Takes the host without brackets or port, as parseEndpoint has split it.
    bool isLoopbackHost (const juce::String& host)
    {
        return host == "127.0.0.1" || host == "::1" || host.equalsIgnoreCase ("localhost");
    }

    // What the start hands to the sender: the reports already in the folder, left by
    // earlier runs, oldest first.
    juce::Array<juce::File> findPendingReports()
    {
        // Looks only at the folder itself. The pattern covers both the crash and the event files,
        // and a folder that does not exist yet gives an empty list.
        auto files = getCrashReportsFolder().findChildFiles (juce::File::findFiles, false, "*.json");
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                   { return a.getLastModificationTime() < b.getLastModificationTime(); });
        return files;
    }
} // namespace

// Splits the endpoint into scheme, key, authority and project, and returns an empty target as soon
// as a part is missing or malformed. The key stands before the first @, the authority runs to the
// next slash, and all that follows is the project, so a further slash fails the digits check.
ReportTarget parseEndpoint (const juce::String& endpoint)
{
    static const juce::String digits ("0123456789");
    static const juce::String hexDigits ("0123456789abcdefABCDEF");

    if (! endpoint.contains ("://"))
        return {};

    const auto scheme = endpoint.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    const auto rest = endpoint.fromFirstOccurrenceOf ("://", false, false);
    if (! rest.containsChar ('@'))
        return {};

    const auto key = rest.upToFirstOccurrenceOf ("@", false, false);
    const auto location = rest.fromFirstOccurrenceOf ("@", false, false);
    if (! location.containsChar ('/'))
        return {};

    const auto authority = location.upToFirstOccurrenceOf ("/", false, false);
    const auto project = location.fromFirstOccurrenceOf ("/", false, false);

    juce::String host, port;
    bool hostOk;
    // A host in brackets may contain colons itself, so the port is looked for only after the
    // closing bracket.
    if (authority.startsWithChar ('['))
    {
        if (! authority.containsChar (']'))
            return {};
        host = authority.substring (1).upToFirstOccurrenceOf ("]", false, false);
        const auto afterHost = authority.fromFirstOccurrenceOf ("]", false, false);
        if (afterHost.isNotEmpty() && ! afterHost.startsWithChar (':'))
            return {};
        // For ":9000" this gives 9000; with nothing after the bracket it stays empty, which means
        // the scheme's default port.
        port = afterHost.substring (1);
        hostOk = host.containsOnly (hexDigits + ":.");
        // A colon without a port has to be caught here, because portOk takes an empty port as none
        // given.
        if (afterHost.isNotEmpty() && port.isEmpty())
            return {};
    }
    else
    {
        host = authority.upToFirstOccurrenceOf (":", false, false);
        // Everything after the first colon, so a second colon ends up in the port and fails the
        // digits check.
        port = authority.fromFirstOccurrenceOf (":", false, false);
        hostOk = host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-");
        if (authority.containsChar (':') && port.isEmpty())
            return {};
    }

    // The length is tested before the conversion, so a long row of digits cannot overflow the int.
    const auto portOk = port.isEmpty() || (port.length() <= 5 && port.containsOnly (digits) && port.getIntValue() >= 1 && port.getIntValue() <= 65535);
    // The key travels in a request header, and plain http would show it on the network; on a
    // loopback host it does not leave the machine.
    const auto schemeOk = scheme == "https" || (scheme == "http" && isLoopbackHost (host));

    // containsOnly is true for an empty text, so host and project are tested for being empty as
    // well; the key is covered by its length.
    if (! schemeOk || host.isEmpty() || ! hostOk || ! portOk
        || key.length() != 32 || ! key.containsOnly (hexDigits)
        || project.isEmpty() || project.length() > 18 || ! project.containsOnly (digits))
        return {};

    // The authority goes in as written, with its brackets and port. Project 42 gives the path
    // /api/42/store/, and the key stays out of the URL.
    return { scheme + "://" + authority + "/api/" + project + "/store/", key };
}

juce::File getCrashDatabaseFolder()
{
    const auto folder = qv_util::folders::getApplicationDataFolder().getChildFile ("sentry");
    folder.createDirectory();
    return folder;
}

// Only names the folder; the code that writes a report creates it first.
juce::File getCrashReportsFolder()
{
    return qv_util::folders::getApplicationDataFolder().getChildFile ("sentry").getChildFile ("reports");
}

juce::String getCrashHandlerPath()
{
    return qv_util::folders::getProgramDataFolder().getChildFile ("crashpad_handler").getFullPathName();
}

void initCrashReporting()
{
    initCrashReporting (QV_BRISQUEL_INFERENCE_SENTRY_DSN);
}

// The order matters: the tags and hardware come before the handler, whose text is built from them,
// and the sender comes last. An empty endpoint ends the start before anything is installed, while
// a malformed one still records reports locally.
void initCrashReporting (const juce::String& endpoint)
{
    try
    {
        if (endpoint.isEmpty())
        {
            qv_util::logError ("Sentry disabled: QV_BRISQUEL_INFERENCE_SENTRY_DSN is empty");
            return;
        }

        auto& s = state();
        // Drops the tags of an earlier start; a sender that still exists is destroyed, which waits
        // for its thread.
        s = State();
        getCrashDatabaseFolder();

        // Refused once here; the reports are then still recorded, and never sent.
        const auto target = parseEndpoint (endpoint);
        if (! target.isValid())
            qv_util::logWarning ("Sentry: crash reports are not sent: the endpoint is not of the form "
                                 "https://<32 hex digit key>@host[:port]/<project id> (http only to a loopback host)");

        const auto info = qv_util::getSystemInfo();
        s.tags.set ("process", "qv_inference_util");
        s.tags.set ("git_commit", QV_GIT_COMMIT);
        // What the system did not tell is left out, so a missing tag means unknown and not empty
        // or zero.
        if (info.architecture.isNotEmpty())
            s.tags.set ("architecture", info.architecture);
        if (info.ramMegabytes > 0)
            s.tags.set ("ram_gb", info.getRamSizeGBText (2));
        if (! info.gpus.isEmpty())
            s.tags.set ("gpu_primary", info.gpus[0]);
        if (info.deviceId.isNotEmpty())
            s.tags.set ("device_id", info.deviceId);

        auto* hardware = new juce::DynamicObject();
        if (info.ramMegabytes > 0)
            hardware->setProperty ("ram_mb", (double) info.ramMegabytes);
        if (info.host.isNotEmpty())
            hardware->setProperty ("host", info.host);
        if (info.operatingSystem.isNotEmpty())
            hardware->setProperty ("os", info.operatingSystem);
        if (info.architecture.isNotEmpty())
            hardware->setProperty ("architecture", info.architecture);
        hardware->setProperty ("rosetta", false);
        if (! info.gpus.isEmpty())
        {
            juce::Array<juce::var> gpus;
            for (const auto& g : info.gpus)
                gpus.add (g);
            hardware->setProperty ("gpus", gpus);
        }
        // From here the var owns the object; the events share it, as each one refers to the same
        // hardware.
        s.hardware = juce::var (hardware);

        // Reports left by earlier runs go out now; the crash handler cannot send, as a
        // signal handler must not touch the network.
        const auto pending = findPendingReports();
        prepareCrashHandler();
        // Set only after the handlers are installed, because closing restores previousActions
        // whenever this is true.
        s.started = true;

        if (target.isValid())
        {
            // The files are added in the order found, oldest first, and are sent one at a time.
            s.sender = std::make_unique<ReportSender> (target);
            for (const auto& report : pending)
                s.sender->add (report);
        }
    }
    catch (const std::exception& e)
    {
        qv_util::logWarning ("Sentry disabled: sentry_init failed (crashpad_handler at " + getCrashHandlerPath() + "): " + e.what());
    }
}

// Puts the earlier signal actions back first, so a crash while waiting for the sender is handled
// as before the start. Without a start it leaves the signals alone, since previousActions holds
// nothing to restore.
void closeCrashReporting()
{
    auto& s = state();

    if (s.started)
        for (size_t i = 0; i < std::size (fatalSignals); ++i)
            sigaction (fatalSignals[i], &previousActions[i], nullptr);

    // May take the grace time and longer, as the destructor waits for the thread to end.
    s.sender.reset();
    s.started = false;
}

bool isCrashReportingStarted()
{
    return state().started;
}

// Does nothing before the start or after the close. Otherwise it writes the event to the folder
// and then queues it, so the caller waits for the disk but not for the network.
void reportExceptionToCrashService (const juce::String& type, const juce::String& message)
{
    if (! state().started)
        return;

    auto event = makeEvent ("error");
    auto* exception = new juce::DynamicObject();
    exception->setProperty ("type", type);
    exception->setProperty ("value", message);
    // The stack of this call, so it shows where the exception was reported and not where it was
    // thrown.
    exception->setProperty ("stacktrace", juce::SystemStats::getStackBacktrace());
    event.getDynamicObject()->setProperty ("exception", juce::var (exception));

    const auto folder = getCrashReportsFolder();
    folder.createDirectory();
    // Named after the event's own id, which keeps the names apart and ties the file to the report.
    const auto file = folder.getChildFile ("event-" + event["event_id"].toString() + ".json");

    // An event that could not be written is not queued, as the sender reads it back from its file.
    // Without a sender the file waits for a start with a valid endpoint.
    if (! file.replaceWithText (juce::JSON::toString (event, false)))
        qv_util::logWarning ("reportExceptionToCrashService - could not record the event in " + file.getFullPathName());
    else if (state().sender != nullptr)
        state().sender->add (file);
}
} // namespace crash_reporting
