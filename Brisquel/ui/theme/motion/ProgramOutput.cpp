#include "ProgramOutput.h"

#include <qv_util/misc/SpawnWithPipe.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace bq2::motion
{
namespace
{
    using Clock = std::chrono::steady_clock;

    int msUntil (Clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        return (int) std::max<long long> (0, left);
    }

    /** Reaps the child, waiting until the deadline; ends it when it is still there then. */
    std::optional<int> reap (pid_t pid, Clock::time_point deadline)
    {
        int status = 0;
        for (;;)
        {
            const auto result = ::waitpid (pid, &status, WNOHANG);
            if (result == pid)
                return status;
            if (result < 0 && errno != EINTR)
                return std::nullopt; // not ours any more
            if (result == 0 && msUntil (deadline) == 0)
                break;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        ::kill (pid, SIGKILL);
        while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        return std::nullopt;
    }
} // namespace

std::optional<juce::String> runForOutput (const juce::StringArray& arguments, int timeoutMs, size_t maxBytes)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (std::max (0, timeoutMs));
    // Started without a fork of this process: see spawnWithPipe.
    const auto child = qv_util::spawnWithPipe (arguments, STDOUT_FILENO);
    if (! child.has_value())
        return std::nullopt;
    const auto pid = child->pid;
    const auto readEnd = child->readEnd;

    // Read until every writer has closed the pipe or the time is up: a process the program
    // started may hold it open for longer than the program itself runs.
    std::string output;
    char buffer[1024];
    for (;;)
    {
        pollfd ready { readEnd, POLLIN, 0 };
        const auto polled = ::poll (&ready, 1, msUntil (deadline));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            break;
        const auto n = ::read (readEnd, buffer, sizeof (buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append (buffer, std::min ((size_t) n, maxBytes - std::min (maxBytes, output.size())));
    }
    ::close (readEnd);

    const auto status = reap (pid, deadline);
    if (! status.has_value() || ! WIFEXITED (*status) || WEXITSTATUS (*status) != 0)
        return std::nullopt;
    return juce::String::fromUTF8 (output.data(), (int) output.size());
}
} // namespace bq2::motion
