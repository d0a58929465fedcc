#pragma once

#include <juce_core/juce_core.h>

/** Crash reporting of the worker. Started with the build's endpoint
    (QV_BRISQUEL_INFERENCE_SENTRY_DSN); an empty endpoint switches it off, so nothing is
    recorded and nothing is sent. Once started, a crash handler writes a JSON report of a
    fatal signal, and every reported failure becomes a JSON event, both into
    <crash database folder>/reports, tagged and with the machine's "hardware" context.
    Reports are sent to the endpoint's store address by a background thread: events right
    after they are written, reports left by an earlier run (a crash) at the start. An
    accepted report, or one refused as malformed, is deleted; any other is kept for the next
    start. [worker thread] */
namespace crash_reporting
{
inline constexpr const char* release = "qv_inference_util_2.0.15";
inline constexpr const char* environment = "production";

/** Where reports go, taken from an endpoint of the form
    scheme://<32 hex digit public key>@host[:port]/<numeric project id>. */
struct ReportTarget
{
    juce::String storeUrl;  // scheme://host[:port]/api/<project id>/store/
    juce::String publicKey;

    [[nodiscard]] bool isValid() const { return storeUrl.isNotEmpty(); }
};

/** Empty (not valid) for an endpoint that does not have that form, or whose scheme is not
    https; plain http is taken only for a loopback host (127.0.0.1, ::1, localhost). */
ReportTarget parseEndpoint (const juce::String& endpoint);

/** Starts with the build's endpoint; never throws, never ends the program. */
void initCrashReporting();
/** Starts with the given endpoint (tests). */
void initCrashReporting (const juce::String& endpoint);
void closeCrashReporting();
[[nodiscard]] bool isCrashReportingStarted();

/** One event with the exception's type, message and the calling thread's stack. */
void reportExceptionToCrashService (const juce::String& type, const juce::String& message);

/** <user application data>/Quorvane/Brisquel/sentry, created when missing. */
juce::File getCrashDatabaseFolder();
juce::File getCrashReportsFolder();
/** The crash handler's program path: "crashpad_handler" beside the worker. On this platform
    the handler runs inside the worker (signal handlers), so the file need not exist. */
juce::String getCrashHandlerPath();

/** Scope object of main: starts on construction, closes on destruction. */
struct CrashReportingGuard
{
    CrashReportingGuard() { initCrashReporting(); }
    ~CrashReportingGuard() { closeCrashReporting(); }
};
} // namespace crash_reporting
