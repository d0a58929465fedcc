#include "WorkerProgram.h"
#include "CrashReporting.h"
#include "DispatchSlices.h"
#include "InferenceIPCConnection.h"

#include <Brisquel/analysis/ipc/PipeLocation.h>
#include <CLI/CLI.hpp>
#include <juce_events/juce_events.h>
#include <qv_util/misc/AllocatorArenas.h>
#include <qv_util/qv_util.h>

#include <cstdlib>
#include <sys/stat.h>

namespace
{
/** Modification time in milliseconds. JUCE reads whole seconds here, which would make a
    signal file written in the worker's first second look older than the worker. */
juce::int64 modificationTimeMs (const juce::File& file)
{
    struct stat info {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;

    return (juce::int64) info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000;
}

constexpr int dispatchSliceMs = 100;
// The code of a pipe that cannot be used: not created, or its stream broken.
constexpr int pipeFailedExitCode = 6;
constexpr double idleTimeoutMs = 60000.0;

// ONNX Runtime is the worker's only runtime library beside it. There is no DirectML on this
// platform, so its library is not looked for.
const char* const requiredLibraries[] = { "libonnxruntime.so.1" };
} // namespace

int checkWorkerFolder (const juce::File& workerFolder)
{
    if (! workerFolder.exists())
    {
        qv_util::logError ("Inference folder does not exist: " + workerFolder.getFullPathName());
        return 3;
    }

    for (const auto* library : requiredLibraries)
    {
        const auto file = workerFolder.getChildFile (library);

        if (! file.existsAsFile())
        {
            qv_util::logError ("Required file not found: " + file.getFullPathName());
            return 4;
        }
    }

    return 0;
}

WorkerOptions parseWorkerOptions (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    WorkerOptions options;
    CLI::App app ("Brisquel Inference Utility", "");
    // "--pipe=" parses as an empty name, which checkPipeName turns into code 5.
    app.add_option ("--pipe", options.pipe, "Start IPC server with specified pipe name")->expected (0, 1);

    try
    {
        app.parse (argc, argv);
    }
    catch (const CLI::ParseError& e)
    {
        options.exitCode = app.exit (e, out, err);
    }
    return options;
}

std::optional<juce::String> checkPipeName (std::string_view bytes)
{
    if (bytes.empty())
    {
        qv_util::logError ("No arguments provided. Use --pipe for IPC mode or provide an audio file path with inference flags.");
        return std::nullopt;
    }

    // The name becomes a file name in the pipe folder: one that could leave it is refused.
    const auto name = qv_util::stringFromUtf8 (bytes);
    if (! name.has_value() || ! pipe_location::isValidPipeName (*name))
    {
        qv_util::logError ("Invalid pipe name: " + qv_util::stringFromUtf8Replacing (bytes));
        return std::nullopt;
    }
    return name;
}

int runInferenceUtility (int argc, char** argv, const juce::File& workerFolder)
{
    // Inference threads free and allocate tensors of a chunk's size for as long as the program
    // runs: two heaps keep the freed memory from piling up in one heap per thread.
    qv_util::limitAllocatorArenas (2);
    const auto startTime = juce::Time::getCurrentTime();

    // ONNX Runtime's own usage reporting keeps a device id and an event queue under
    // ~/.cache/Microsoft; it reads this once, when its first environment is made.
    ::setenv ("ORT_DISABLE_TELEMETRY", "1", 1);
    crash_reporting::CrashReportingGuard crashReporting;

    const auto options = parseWorkerOptions (argc, argv, std::cout, std::cerr);
    if (options.exitCode.has_value())
        return *options.exitCode;

    juce::ScopedJuceInitialiser_GUI juce;
    const auto logger = qv_util::Logger::create ("qv_inference_util");

    if (const auto code = checkWorkerFolder (workerFolder); code != 0)
        return code;

    const auto* const environmentName = std::getenv ("QV_PIPE_NAME");
    const bool nameFromEnvironment = environmentName != nullptr && *environmentName != 0;
    const auto pipeName = checkPipeName (nameFromEnvironment ? std::string_view (environmentName) : std::string_view (options.pipe));
    if (! pipeName.has_value())
        return 5;

    qv_util::logInfo ("Starting IPC server with pipe: " + *pipeName);
    qv_util::logInfo ("CWD: " + juce::File::getCurrentWorkingDirectory().getFullPathName());

    auto connection = std::make_unique<InferenceIPCConnection> (*pipeName);

    if (! connection->openPipe())
    {
        qv_util::logError ("Failed to create pipe: " + *pipeName);
        connection.reset();
        return pipeFailedExitCode;
    }

    qv_util::logInfo ("Listening for messages on pipe: " + *pipeName);
    const auto signalFile = workerFolder.getChildFile ("shutdown.signal");
    bool staleSignalReported = false;
    bool clientSeen = false;
    int exitCode = 0;

    // The checks after every slice; false ends the loop.
    const auto afterSlice = [&]
    {
        if (qv_util::isLogLevelEnabled (qv_util::logLevelInfo))
            qv_util::flushLog();

        // A client whose frames cannot be read is not read any further: ending here shows the
        // client at once that its worker is gone, and it starts a fresh one.
        if (connection->hasPipeFailed())
        {
            qv_util::logInfo ("Pipe stream broken - shutting down inference utility");
            exitCode = pipeFailedExitCode;
            return false;
        }

        if (connection->shouldExit())
        {
            qv_util::logInfo ("Exit signal received - shutting down inference utility");
            return false;
        }

        if (! nameFromEnvironment)
        {
            if (connection->isIdleFor (idleTimeoutMs))
            {
                qv_util::logWarning ("No IPC messages received for " + juce::String ((int) idleTimeoutMs)
                                     + "ms - shutting down inference utility");
                return false;
            }

            // The client owns this worker: once it has been there and is gone, nobody will
            // send another request.
            const bool clientThere = connection->hasClient();

            if (clientThere)
                clientSeen = true;
            else if (clientSeen)
            {
                qv_util::logWarning ("IPC client has gone - shutting down inference utility");
                return false;
            }
        }

        if (signalFile.existsAsFile())
        {
            const juce::Time modified (modificationTimeMs (signalFile));

            if (modified.toMilliseconds() >= startTime.toMilliseconds())
            {
                qv_util::logInfo ("Shutdown signal file detected - shutting down inference utility");
                signalFile.deleteFile();
                return false;
            }

            if (! staleSignalReported)
            {
                staleSignalReported = true;
                const auto text = "Ignoring stale shutdown signal file from " + modified.toString (true, true, true, false)
                                  + ": " + signalFile.getFullPathName();

                if (signalFile.deleteFile())
                    qv_util::logWarning (text + " (deleted)");
                else
                    qv_util::logError (text + " (could not delete it)");
            }
        }

        return true;
    };

    runInDispatchSlices (dispatchSliceMs, afterSlice);

    connection.reset();
    return exitCode;
}
