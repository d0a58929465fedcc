#include "SpawnWithPipe.h"

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qv_util
{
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
    return SpawnedWithPipe { pid, pipeEnds[0] };
}
} // namespace qv_util
