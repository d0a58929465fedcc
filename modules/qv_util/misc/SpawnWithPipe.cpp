#include "SpawnWithPipe.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qv_util
{
namespace
{
/** The arguments as the NUL-terminated strings exec wants; `argv()` stays valid while this lives. */
struct ArgumentVector
{
    explicit ArgumentVector (const juce::StringArray& arguments)
    {
        for (const auto& argument : arguments)
            storage.push_back (argument.toStdString());
        for (auto& argument : storage)
            pointers.push_back (argument.data());
        pointers.push_back (nullptr);
    }

    char* const* argv() { return pointers.data(); }

    std::vector<std::string> storage;
    std::vector<char*> pointers;
};
} // namespace

std::optional<SpawnedWithPipe> spawnWithPipe (const juce::StringArray& arguments, int pipedStream)
{
    if (arguments.isEmpty())
        return std::nullopt;

    // Not JUCE's ChildProcess: its forked child allocates before exec, and in a process with
    // many threads it can wait for ever on an allocator lock that another thread held at the
    // fork (the sanitizers' allocator has no fork handler). posix_spawn runs nothing of ours
    // in the child, and the pipe is close-on-exec so that no program another thread starts
    // meanwhile keeps it open.
    int pipeEnds[2] = { -1, -1 };
    if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return std::nullopt;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    for (const int stream : { STDOUT_FILENO, STDERR_FILENO })
    {
        if (stream == pipedStream)
            posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], stream);
        else
            posix_spawn_file_actions_addopen (&actions, stream, "/dev/null", O_WRONLY, 0);
    }

    ArgumentVector argv (arguments);
    pid_t pid = -1;
    const auto spawned = ::posix_spawn (&pid, argv.argv()[0], &actions, nullptr, argv.argv(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipeEnds[1]);
    if (spawned != 0)
    {
        ::close (pipeEnds[0]);
        return std::nullopt;
    }
    return SpawnedWithPipe { pid, pipeEnds[0] };
}

bool spawnDetached (const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    ArgumentVector argv (arguments);
    pid_t pid = -1;
    const auto spawned = ::posix_spawnp (&pid, argv.argv()[0], &actions, nullptr, argv.argv(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (spawned != 0)
        return false;

    // Openers such as xdg-open return quickly; collecting the exit elsewhere leaves no finished
    // child behind without holding up the caller.
    std::thread ([pid] {
        int status = 0;
        while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}
} // namespace qv_util
