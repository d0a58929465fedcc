#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** A command run as a child process the way scripts and users run it: what it wrote, and how
    it ended. */
namespace cli_program_run
{
struct Result
{
    bool started = false;
    bool finished = false; // ended within its time; one that did not was killed
    int exitCode = -1;     // -1 unless it started and finished
    juce::String output;   // standard output and standard error together, or standard output alone
};

enum class Streams
{
    outputAndError,
    outputOnly // standard error is not read
};

/** Runs the command as given: a program, or a prefix such as unshare before one, then arguments. */
Result runCommand (const juce::StringArray& command, int timeoutMs, Streams streams = Streams::outputAndError);

/** Runs the built standalone program with the arguments. */
Result run (juce::StringArray arguments, int timeoutMs, Streams streams = Streams::outputAndError);

/** The built program started as a shell starts a job, in a process group of its own with its
    worker, so that a test can signal it while it runs; standard output and standard error go
    to `log`. The process id, or -1. */
int start (const juce::StringArray& arguments, const juce::File& log);

/** How a started program ended: its exit code, or 128 + the signal that ended it; -1 when it
    did not end within the time, and then it is killed with its group. */
int waitForEnd (int processId, int timeoutMs);

/** The process ids of the inference workers running with `home` as their HOME. */
std::vector<int> findWorkersOf (const juce::File& home);
} // namespace cli_program_run
