#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

/** The worker's entry point: checks its folder (the installation folder, which also holds the
    shutdown signal file) and libraries, serves the named pipe and runs the message loop in
    100 ms slices until an exit request, a failed reply, the client going away, an idle
    time-out or the shutdown signal file ends it.

    Exit codes: 0 when the loop ends, 3 no worker folder, 4 a library missing, 5 no pipe name
    (or one that cannot name a pipe), 6 the pipe could not be used: not created at the start,
    or its stream broken while serving (that ends the loop with 6, not 0); CLI11's own for
    command-line errors and help. */
int runInferenceUtility (int argc, char** argv, const juce::File& workerFolder);

/** The worker's start-up checks of its folder: 3 (with its error line) when nothing exists
    at the folder's path, 4 when a required library is not a file in it, 0 when both hold. */
int checkWorkerFolder (const juce::File& workerFolder);

/** The worker's command line: the pipe name given (bytes as they came), or the exit code
    when parsing ends the program (an error, or help printed). */
struct WorkerOptions
{
    std::string pipe;
    std::optional<int> exitCode;
};
WorkerOptions parseWorkerOptions (int argc, const char* const* argv, std::ostream& out, std::ostream& err);

/** A pipe name from the command line or the environment, refused (with its log line) when
    empty, not UTF-8 or not one that stays inside the pipe folder. */
std::optional<juce::String> checkPipeName (std::string_view bytes);
