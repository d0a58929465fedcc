#include "ProgramOutput.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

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
    if (arguments.isEmpty())
        return std::nullopt;
    const auto deadline = Clock::now() + std::chrono::milliseconds (std::max (0, timeoutMs));

    // Not JUCE's ChildProcess: its forked child allocates before exec, and in a process with
    // many threads it can wait for ever on an allocator lock that another thread held at the
    // fork (the sanitizers' allocator has no fork handler); the reader then never sees the
    // end of the output. posix_spawn runs nothing of ours in the child, and the pipe is
    // close-on-exec so that no program another thread starts meanwhile keeps it open.
    int pipeEnds[2] = { -1, -1 };
    if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return std::nullopt;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> storage;
    for (const auto& argument : arguments)
        storage.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    pid_t pid = -1;
    const auto spawned = ::posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipeEnds[1]);
    if (spawned != 0)
    {
        ::close (pipeEnds[0]);
        return std::nullopt;
    }

    // Read until every writer has closed the pipe or the time is up: a process the program
    // started may hold it open for longer than the program itself runs.
    std::string output;
    char buffer[1024];
    for (;;)
    {
        pollfd ready { pipeEnds[0], POLLIN, 0 };
        const auto polled = ::poll (&ready, 1, msUntil (deadline));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            break;
        const auto n = ::read (pipeEnds[0], buffer, sizeof (buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append (buffer, std::min ((size_t) n, maxBytes - std::min (maxBytes, output.size())));
    }
    ::close (pipeEnds[0]);

    const auto status = reap (pid, deadline);
    if (! status.has_value() || ! WIFEXITED (*status) || WEXITSTATUS (*status) != 0)
        return std::nullopt;
    return juce::String::fromUTF8 (output.data(), (int) output.size());
}
} // namespace bq2::motion
