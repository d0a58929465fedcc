#pragma once

#include <juce_core/juce_core.h>
#include <memory>

namespace spdlog
{
class logger;
}

namespace qv_util
{
/** Log levels by number, as the logging library numbers them. */
enum LogLevel : int
{
    logLevelTrace = 0,
    logLevelDebug = 1,
    logLevelInfo = 2,
    logLevelWarning = 3,
    logLevelError = 4,
    logLevelCritical = 5,
    logLevelOff = 6
};

/** One rotating log file of the process.

    The most recently created Logger is the process logger: every free logging function
    below writes to it. Owners keep it through the shared pointer that create() returns;
    when the process logger dies, logging stops until the next create().
    The library logger is never registered in the logging library's registry, so any
    number of Loggers with the same name can live side by side.
*/
class Logger
{
public:
    /** Makes, installs and announces (system banner) a new process logger.
        An empty name means "Brisquel". */
    static std::shared_ptr<Logger> create (const juce::String& name);

    /** The living process logger, or a new one from create() when none lives. For owners of
        which a process may hold several (plug-in instances, host documents): a new logger of
        theirs would take the process's logging over, and its end would stop it for all. */
    static std::shared_ptr<Logger> acquire (const juce::String& name);

    /** Set-up without installing. An empty name means "Brisquel". */
    explicit Logger (const juce::String& name);
    ~Logger();

    /** Builds the library logger: rotating file, pattern, level. */
    void setup (const juce::String& name);

    spdlog::logger* getLibraryLogger() const noexcept { return logger.get(); }

private:
    std::shared_ptr<spdlog::logger> logger;

    JUCE_DECLARE_NON_COPYABLE (Logger)
};

struct SystemInfo
{
    juce::String projectName, version, host, operatingSystem, architecture;
    juce::int64 ramMegabytes = 0;
    juce::StringArray gpus;
    juce::String deviceId;

    double getRamSizeGB() const noexcept { return (double) ramMegabytes / 1024.0; }
    juce::String getRamSizeGBText (int decimals) const { return juce::String (getRamSizeGB(), decimals); }
};

void logTrace (const juce::String& message);
void logDebug (const juce::String& message);
void logInfo (const juce::String& message);
void logWarning (const juce::String& message);
void logError (const juce::String& message, bool throwAfterLogging = false);
void logCritical (const juce::String& message, bool throwAfterLogging = false);
void logAtLevel (int level, const juce::String& message);
void logAlways (const juce::String& message);
void flushLog();

std::shared_ptr<Logger> getLogger();
void setLogger (std::shared_ptr<Logger> logger);
/** Also writes the process logger's lines to standard error. */
void addConsoleSink();

/** level >= the level of QV_LOG_LEVEL (read once per process). One comparison. */
[[nodiscard]] bool isLogLevelEnabled (int level);
[[nodiscard]] int readLogLevelFromEnvironment();
[[nodiscard]] int logLevelFromText (const juce::String& value);

juce::File getLogFolder();
juce::String readLatestLogFile();
void reportLogToAnalytics (const juce::String& levelName, const juce::String& message);

void logSystemInfo();
SystemInfo getSystemInfo();
juce::String getDeviceId();
juce::StringArray getGpuDescriptions();
} // namespace qv_util
