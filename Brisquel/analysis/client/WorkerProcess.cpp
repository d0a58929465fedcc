#include "WorkerProcess.h"

#include <qv_util/misc/SpawnWithPipe.h>
#include <qv_util/qv_util.h>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

/** Copies the child's standard error into the file until the child and everything it started
    have closed it, or until it is told to stop. */
class WorkerProcess::ErrorCopier
{
public:
    ErrorCopier (int pipeReadEnd, const juce::File& file)
        : fd (pipeReadEnd), errorFile (file), thread ([this] { run(); })
    {
    }

    ~ErrorCopier()
    {
        stopRequested = true;
        thread.join();
        ::close (fd);
    }

private:
    void run()
    {
        auto out = std::make_unique<juce::FileOutputStream> (errorFile);
        auto size = out->openedOk() ? out->getPosition() : maxErrorFileBytes;
        bool droppedNoted = false;
        char buffer[4096];
        int readsAfterStop = 0;

        for (;;)
        {
            // Once told to stop, only what is there already is taken: a process the worker
            // started may hold the pipe open for longer.
            const bool stopping = stopRequested;
            if (stopping && ++readsAfterStop > 64)
                break;

            pollfd ready { fd, POLLIN, 0 };
            const auto polled = ::poll (&ready, 1, stopping ? 0 : 100);

            if (polled == 0)
            {
                if (stopping)
                    break;
                continue;
            }
            if (polled < 0 && errno == EINTR)
                continue;

            const auto n = polled > 0 ? ::read (fd, buffer, sizeof (buffer)) : -1;
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // every writer has closed it

            const auto kept = juce::jlimit<juce::int64> (0, n, maxErrorFileBytes - size);

            if (kept > 0)
            {
                out->write (buffer, (size_t) kept);
                out->flush(); // a crash report must be there even when the product ends next
                size += kept;
            }

            if (kept < n && ! droppedNoted && out->openedOk())
            {
                droppedNoted = true;
                *out << "\n[the worker's further output is dropped: this file has reached its size limit]\n";
                out->flush();
            }
        }
    }

    const int fd;
    const juce::File errorFile;
    std::atomic<bool> stopRequested { false };
    std::thread thread;
};

WorkerProcess::WorkerProcess() = default;

WorkerProcess::~WorkerProcess()
{
    if (isRunning())
        kill();
    copier.reset();
}

bool WorkerProcess::start (const juce::StringArray& arguments, const juce::File& errorFile)
{
    jassert (pid < 0);
    if (arguments.isEmpty())
        return false;

    copier.reset();
    exitCode = 0;

    // One old file is kept beside the current one: two of the limit at most.
    errorFile.getParentDirectory().createDirectory();
    if (errorFile.getSize() > maxErrorFileBytes)
        errorFile.moveFileTo (errorFile.withFileExtension (errorFile.getFileExtension() + ".old"));

    // Started without a fork of this process: see spawnWithPipe.
    const auto child = qv_util::spawnWithPipe (arguments, STDERR_FILENO);
    if (! child.has_value())
        return false;

    pid = child->pid;
    copier = std::make_unique<ErrorCopier> (child->readEnd, errorFile);
    return true;
}

void WorkerProcess::reaped (int status)
{
    exitCode = WIFEXITED (status) ? (juce::uint32) WEXITSTATUS (status)
               : WIFSIGNALED (status) ? (juce::uint32) (128 + WTERMSIG (status))
                                      : 0u;
    pid = -1;
}

bool WorkerProcess::isRunning()
{
    if (pid < 0)
        return false;

    int status = 0;
    const auto result = ::waitpid (pid, &status, WNOHANG);

    if (result == 0)
        return true;

    if (result == pid)
        reaped (status);
    else
        pid = -1; // not ours any more (reaped elsewhere)
    return false;
}

juce::uint32 WorkerProcess::getExitCode()
{
    return isRunning() ? 0u : exitCode;
}

bool WorkerProcess::waitForExit (int timeoutMs)
{
    for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);;)
    {
        if (! isRunning())
            return true;
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::Thread::sleep (5);
    }
}

void WorkerProcess::kill()
{
    if (pid < 0)
        return;

    ::kill (pid, SIGKILL);
    int status = 0;
    while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    reaped (status);
}
