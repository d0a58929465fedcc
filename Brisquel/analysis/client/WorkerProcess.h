#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <sys/types.h>

/** The inference worker as a child process: started without a shell and without any of the
    product's other descriptors, standard input and output on /dev/null, standard error copied
    into a file (what a crashing worker or a sanitizer prints). The file stays bounded: one
    that has grown past maxErrorFileBytes is moved aside at the next start, and within one
    run what comes past that size is dropped, with one line saying so.

    An ended child is reaped by isRunning, waitForExit and stop; the destructor ends and
    reaps a child that still runs, so no worker outlives its owner. Not thread-safe: the owner
    serialises the calls. */
class WorkerProcess
{
public:
    static constexpr juce::int64 maxErrorFileBytes = 1024 * 1024;

    WorkerProcess();
    ~WorkerProcess();

    /** Starts `arguments[0]` with the rest as its arguments. A running child must have been
        stopped first. */
    bool start (const juce::StringArray& arguments, const juce::File& errorFile);

    [[nodiscard]] bool isRunning();
    /** The exit code once the child has ended (128 + the signal when one ended it), else 0. */
    [[nodiscard]] juce::uint32 getExitCode();

    /** Waits up to timeoutMs for the child to end by itself. */
    bool waitForExit (int timeoutMs);
    /** Ends the child at once and reaps it. */
    void kill();

private:
    class ErrorCopier;

    void reaped (int status);

    pid_t pid = -1;
    juce::uint32 exitCode = 0;
    std::unique_ptr<ErrorCopier> copier;

    JUCE_DECLARE_NON_COPYABLE (WorkerProcess)
};
