/*
 * Writes the process's log lines to a rotating file and passes errors on to analytics. Loggers are
 * owned by callers; a process-wide weak pointer names the current one, and the free functions lock
 * that pointer for the length of a write, writing no line once it has expired. One recursive lock
 * guards the pointer and the writes. create() builds a logger, installs it, then writes a system
 * banner through it. The threshold comes from QV_LOG_LEVEL when a logger is set up.
 */
#include "Logger.h"

#include "../files/ProductFolders.h"
#include "../misc/AnalyticsHook.h"
#include "../misc/Throttle.h"
#include "../text/Utf8Text.h"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <juce_events/juce_events.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace qv_util
{
namespace
{
    constexpr const char* libraryLoggerName = "Brisquel - Log";
    constexpr const char* linePattern = "[%Y-%m-%d %T] [%^:%l:%$] %v";
    // 5 MiB (5 * 1024 * 1024) a file; with three rotated files beside the current one, a name
    // takes about 20 MiB.
    constexpr size_t rotationBytes = 5242880;
    constexpr size_t rotatedFilesKept = 3;

    // Created on first use and deliberately never destroyed: loggers may be released by
    // static destructors after this translation unit's statics are gone.
    std::recursive_mutex& loggerLock()
    {
        // Recursive because acquire() holds it while create() takes it again, and because dropping
        // the last owner inside a locked function runs ~Logger(), which locks too.
        static auto* lock = new std::recursive_mutex();
        return *lock;
    }

    // Weak, so that this pointer never keeps a logger alive: logging ends with the last owner.
    std::weak_ptr<Logger>& processLogger()
    {
        static auto* logger = new std::weak_ptr<Logger>();
        return *logger;
    }

    const char* levelName (int level)
    {
        // Indexed by LogLevel, so the order must match the enum; -1 reads as "trace" and 9 as
        // "off".
        static const char* names[] = { "trace", "debug", "info", "warning", "error", "critical", "off" };
        return names[juce::jlimit (0, 6, level)];
    }

    // How far a line goes past the library: plain leaves flushing to it, the other two flush at
    // once, and only flushAndReport also sends an analytics event.
    enum class Delivery { plain, flushAndReport, flushOnly };

    void writeLine (int level, const juce::String& message, Delivery delivery)
    {
        const std::lock_guard<std::recursive_mutex> guard (loggerLock());
        // This shared pointer keeps the logger alive through the write, even if its owner lets go
        // on another thread meanwhile.
        auto logger = processLogger().lock();
        if (logger == nullptr || logger->getLibraryLogger() == nullptr)
            return;

        auto* lib = logger->getLibraryLogger();
        // The message goes in as an argument, so braces in it are not read as format fields.
        lib->log (static_cast<spdlog::level::level_enum> (level), "{}", message.toStdString());

        if (delivery != Delivery::plain)
            lib->flush();
        // Reached even when the threshold kept the line out of the file, but not without a process
        // logger.
        if (delivery == Delivery::flushAndReport)
            reportLogToAnalytics (levelName (level), message);
    }
} // namespace

//==============================================================================
std::shared_ptr<Logger> Logger::create (const juce::String& name)
{
    auto logger = std::make_shared<Logger> (name);
    // Installed before the banner, which finds its logger through the process-wide pointer. The
    // local shared pointer is what keeps it alive until the caller has it.
    setLogger (logger);
    logSystemInfo();
    return logger;
}

std::shared_ptr<Logger> Logger::acquire (const juce::String& name)
{
    // Held across both steps: two owners starting at once share one new logger.
    const std::lock_guard<std::recursive_mutex> guard (loggerLock());
    if (auto living = processLogger().lock())
        return living;
    return create (name);
}

Logger::Logger (const juce::String& name)
{
    setup (name);
}

Logger::~Logger()
{
    const std::lock_guard<std::recursive_mutex> guard (loggerLock());
    if (logger != nullptr)
        logger->flush();
    logger.reset();
}

void Logger::setup (const juce::String& nameIn)
{
    const auto name = nameIn.isEmpty() ? juce::String ("Brisquel") : nameIn;
    const auto file = getLogFolder().getChildFile (name + ".log");
    const auto level = static_cast<spdlog::level::level_enum> (readLogLevelFromEnvironment());

    std::vector<spdlog::sink_ptr> sinks;
    try
    {
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt> (
            file.getFullPathName().toStdString(), rotationBytes, rotatedFilesKept, false);
        sink->set_level (level);
        sinks.push_back (std::move (sink));
    }
    catch (const std::exception& e)
    {
        // The program must start even when its log folder is unusable: keep a logger
        // without a file sink and say why on the standard error stream.
        std::fprintf (stderr, "qv_util::Logger::setup - Cannot write the log file %s, logging without a file: %s\n",
                      file.getFullPathName().toRawUTF8(), e.what());
    }

    // Never registered in spdlog's registry: every logger shares one name.
    logger = std::make_shared<spdlog::logger> (libraryLoggerName, sinks.begin(), sinks.end());
    // A line must pass both this threshold and the sink's. Without a file sink the logger still
    // exists, and its lines go nowhere until addConsoleSink() adds one.
    logger->set_level (level);
    // Set after the sinks are in place, since the library hands the formatter to those the logger
    // already has. Lines end in CR LF.
    logger->set_formatter (std::make_unique<spdlog::pattern_formatter> (
        linePattern, spdlog::pattern_time_type::local, std::string ("\r\n")));
}

//==============================================================================
void logTrace (const juce::String& message) { writeLine (logLevelTrace, message, Delivery::plain); }
void logDebug (const juce::String& message) { writeLine (logLevelDebug, message, Delivery::plain); }
void logInfo (const juce::String& message) { writeLine (logLevelInfo, message, Delivery::plain); }
void logWarning (const juce::String& message) { writeLine (logLevelWarning, message, Delivery::plain); }

// Differs from writeLine() in that the analytics report and the exception do not depend on a
// living logger.
static void logAndReport (int level, const juce::String& message, bool throwAfterLogging)
{
    {
        const std::lock_guard<std::recursive_mutex> guard (loggerLock());
        if (auto logger = processLogger().lock(); logger != nullptr && logger->getLibraryLogger() != nullptr)
        {
            logger->getLibraryLogger()->log (static_cast<spdlog::level::level_enum> (level), "{}", message.toStdString());
            logger->getLibraryLogger()->flush();
        }
    }

    reportLogToAnalytics (levelName (level), message);

    if (throwAfterLogging)
        throw std::runtime_error (message.toStdString());
}

void logError (const juce::String& message, bool throwAfterLogging) { logAndReport (logLevelError, message, throwAfterLogging); }
void logCritical (const juce::String& message, bool throwAfterLogging) { logAndReport (logLevelCritical, message, throwAfterLogging); }

void logAtLevel (int level, const juce::String& message)
{
    // The written level is clamped, but the raw value picks the delivery: 3 is plain, 4 is flushed
    // and reported as "error", 9 is written at 6 and reported as "off".
    writeLine (juce::jlimit (0, 6, level), message, level >= logLevelError ? Delivery::flushAndReport : Delivery::plain);
}

void logAlways (const juce::String& message)
{
    // No threshold is above 6, so the line passes at every setting, even QV_LOG_LEVEL=OFF.
    writeLine (logLevelOff, message, Delivery::plain);
}

void flushLog()
{
    const std::lock_guard<std::recursive_mutex> guard (loggerLock());
    if (auto logger = processLogger().lock(); logger != nullptr && logger->getLibraryLogger() != nullptr)
        logger->getLibraryLogger()->flush();
}

std::shared_ptr<Logger> getLogger()
{
    const std::lock_guard<std::recursive_mutex> guard (loggerLock());
    // Null when no logger lives. A caller that keeps the result becomes an owner and so keeps
    // logging going.
    return processLogger().lock();
}

void setLogger (std::shared_ptr<Logger> logger)
{
    const std::lock_guard<std::recursive_mutex> guard (loggerLock());
    // Only the weak pointer changes: the caller must hold on to its own shared one. A null
    // argument stops writing, and a replaced logger lives on with its owners.
    processLogger() = logger;
}

void addConsoleSink()
{
    // The library does not guard its sink list, so it is changed under the lock that the writing
    // functions hold.
    const std::lock_guard<std::recursive_mutex> guard (loggerLock());
    auto logger = processLogger().lock();
    if (logger == nullptr || logger->getLibraryLogger() == nullptr)
        return;

    auto* lib = logger->getLibraryLogger();
    // Standard error: standard output carries a command line's result lines, which a log
    // line from another thread must never break.
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    sink->set_level (lib->level());
    lib->sinks().push_back (std::move (sink));
}

//==============================================================================
int logLevelFromText (const juce::String& value)
{
    if (value == "OFF") return logLevelOff;
    if (value == "TRACE") return logLevelTrace;
    if (value == "DEBUG") return logLevelDebug;
    if (value == "INFO") return logLevelInfo;
    if (value == "WARN") return logLevelWarning;
    if (value == "ERROR") return logLevelError;
    if (value == "CRITICAL") return logLevelCritical;
    // Matching is exact and case-sensitive, so "debug" ends up here and means warning.
    return logLevelWarning;
}

int readLogLevelFromEnvironment()
{
    const auto* value = std::getenv ("QV_LOG_LEVEL");
    // Unset means errors and above; set but unrecognised means warnings and above.
    return logLevelFromText (value == nullptr ? juce::String ("ERROR") : stringFromUtf8Replacing (value, std::strlen (value)));
}

bool isLogLevelEnabled (int level)
{
    static const int environmentLevel = readLogLevelFromEnvironment();
    return level >= environmentLevel;
}

juce::File getLogFolder()
{
    return folders::getLogFolder();
}

juce::String readLatestLogFile()
{
    const std::lock_guard<std::recursive_mutex> guard (loggerLock());
    // Without a living logger the result is empty, even if log files exist from before.
    if (processLogger().expired())
        return {};

    auto files = getLogFolder().findChildFiles (juce::File::findFiles, false, "*.log");
    if (files.isEmpty())
        return {};

    auto newest = files.getReference (0);
    for (const auto& f : files)
        if (f.getLastModificationTime() > newest.getLastModificationTime())
            newest = f;

    juce::MemoryBlock bytes;
    newest.loadFileAsData (bytes);
    return stringFromUtf8Replacing (bytes.getData(), bytes.getSize());
}

void reportLogToAnalytics (const juce::String& levelNameText, const juce::String& message)
{
    // Never destroyed: a background thread (a file write still under way as the process
    // ends) may log an error after the statics are gone.
    static auto& throttle = *new Throttle (20, std::numeric_limits<double>::infinity());

    // The key is the level plus the first 48 characters, so messages that differ only further on,
    // such as at the end of a long path, count as one for the throttle.
    if (! throttle.shouldSend (levelNameText + ":" + message.substring (0, 48)))
        return;

    juce::StringPairArray properties (false);
    properties.set ("level", levelNameText);
    properties.set ("message", message.substring (0, 500));
    forwardAnalyticsEvent ("pl_error_reported", properties);
}

//==============================================================================
juce::String getDeviceId()
{
    static std::once_flag once;
    static juce::String value;

    // Runs once per process; other threads wait here until the value is set, after which it no
    // longer changes and is read without a lock.
    std::call_once (once, []
    {
        const auto folder = folders::getDeviceIdentityFolder();
        (void) folder.createDirectory();
        const auto file = folder.getChildFile ("device_id");

        // A missing, unreadable, blank or malformed file leaves the value empty, which leads to a
        // new id below.
        if (juce::MemoryBlock bytes; file.existsAsFile() && file.loadFileAsData (bytes))
            value = stringFromUtf8 (bytes.getData(), bytes.getSize()).value_or (juce::String()).trim();

        if (value.isEmpty())
        {
            // If the write fails, the id still holds for the rest of this process.
            value = juce::Uuid().toString(); // 32 lower-case hex digits, no dashes
            (void) file.replaceWithText (value, false, false, nullptr);
        }
    });

    return value;
}

juce::StringArray getGpuDescriptions()
{
    // No graphics adapter is enumerated on this platform; callers fall back to the CPU.
    return {};
}

SystemInfo getSystemInfo()
{
    SystemInfo info;
    info.projectName = "Brisquel";
    info.version = "2.0.15";
    info.host = juce::JUCEApplicationBase::isStandaloneApp()
                    ? juce::String ("Standalone")
                    : juce::String (juce::PluginHostType().getHostDescription());
    info.operatingSystem = juce::SystemStats::getOperatingSystemName();
    info.architecture = "x86_64";
    info.ramMegabytes = juce::SystemStats::getMemorySizeInMegabytes();
    info.gpus = getGpuDescriptions();
    info.deviceId = getDeviceId();
    return info;
}

void logSystemInfo()
{
    const auto info = getSystemInfo();
    const juce::String rule ("=======================");

    // The banner is written at the "off" level so that it appears at every level, but it is
    // information, not an error: it is flushed and never reported to analytics.
    const auto logAtLevel = [] (int level, const juce::String& line) { writeLine (level, line, Delivery::flushOnly); };

    logAtLevel (logLevelOff, rule);
    if (info.projectName.isNotEmpty()) logAtLevel (logLevelOff, "Project: " + info.projectName);
    if (info.version.isNotEmpty()) logAtLevel (logLevelOff, "Version: " + info.version);
    if (info.host.isNotEmpty()) logAtLevel (logLevelOff, "Host: " + info.host);
    if (info.ramMegabytes > 0) logAtLevel (logLevelOff, "Ram size: " + info.getRamSizeGBText (2) + " GB");
    if (info.operatingSystem.isNotEmpty()) logAtLevel (logLevelOff, "OS: " + info.operatingSystem);
    if (info.architecture.isNotEmpty()) logAtLevel (logLevelOff, "Architecture: " + info.architecture);
    for (const auto& gpu : info.gpus)
        logAtLevel (logLevelOff, gpu);
    if (info.deviceId.isNotEmpty()) logAtLevel (logLevelOff, "Device ID: " + info.deviceId);
    logAtLevel (logLevelOff, rule);
}
} // namespace qv_util
