#include "CrashReporting.h"

#include <qv_util/qv_util.h>

#include <csignal>
#include <fcntl.h>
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
    struct State
    {
        bool started = false;
        juce::NamedValueSet tags;
        juce::var hardware;
    };

    State& state()
    {
        static State s;
        return s;
    }

    // What the signal handler writes: prepared at start, since a handler may only call
    // async-signal-safe functions.
    char crashReportPath[4096] {};
    char crashReportHead[8192] {};
    const int fatalSignals[] = { SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS };
    struct sigaction previousActions[std::size (fatalSignals)] {};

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

    void onFatalSignal (int signalNumber)
    {
        const int fd = ::open (crashReportPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);

        if (fd >= 0)
        {
            writeAll (fd, crashReportHead, ::strlen (crashReportHead));
            char digits[16];
            int n = 0, v = signalNumber;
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

    void prepareCrashHandler()
    {
        const auto folder = getCrashReportsFolder();
        folder.createDirectory();
        const auto path = folder.getChildFile ("crash-" + juce::Uuid().toString() + ".json").getFullPathName();
        path.copyToUTF8 (crashReportPath, sizeof (crashReportPath));

        auto head = juce::JSON::toString (makeEvent ("fatal"), true);
        head = head.upToLastOccurrenceOf ("}", false, false) + ", \"exception\": {\"type\": \"FatalSignal\", \"signal\": ";
        head.copyToUTF8 (crashReportHead, sizeof (crashReportHead));

        for (size_t i = 0; i < std::size (fatalSignals); ++i)
        {
            struct sigaction action {};
            action.sa_handler = onFatalSignal;
            sigemptyset (&action.sa_mask);
            action.sa_flags = SA_RESETHAND;
            sigaction (fatalSignals[i], &action, &previousActions[i]);
        }
    }
} // namespace

juce::File getCrashDatabaseFolder()
{
    const auto folder = qv_util::folders::getApplicationDataFolder().getChildFile ("sentry");
    folder.createDirectory();
    return folder;
}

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
        s = State();
        getCrashDatabaseFolder();

        const auto info = qv_util::getSystemInfo();
        s.tags.set ("process", "qv_inference_util");
        s.tags.set ("git_commit", QV_GIT_COMMIT);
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
        s.hardware = juce::var (hardware);

        prepareCrashHandler();
        s.started = true;
    }
    catch (const std::exception& e)
    {
        qv_util::logWarning ("Sentry disabled: sentry_init failed (crashpad_handler at " + getCrashHandlerPath() + "): " + e.what());
    }
}

void closeCrashReporting()
{
    auto& s = state();

    if (s.started)
        for (size_t i = 0; i < std::size (fatalSignals); ++i)
            sigaction (fatalSignals[i], &previousActions[i], nullptr);

    s.started = false;
}

bool isCrashReportingStarted()
{
    return state().started;
}

void reportExceptionToCrashService (const juce::String& type, const juce::String& message)
{
    if (! state().started)
        return;

    auto event = makeEvent ("error");
    auto* exception = new juce::DynamicObject();
    exception->setProperty ("type", type);
    exception->setProperty ("value", message);
    exception->setProperty ("stacktrace", juce::SystemStats::getStackBacktrace());
    event.getDynamicObject()->setProperty ("exception", juce::var (exception));

    const auto folder = getCrashReportsFolder();
    folder.createDirectory();
    const auto file = folder.getChildFile ("event-" + event["event_id"].toString() + ".json");

    if (! file.replaceWithText (juce::JSON::toString (event, false)))
        qv_util::logWarning ("reportExceptionToCrashService - could not record the event in " + file.getFullPathName());
}
} // namespace crash_reporting
