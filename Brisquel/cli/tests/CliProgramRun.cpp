/*
 * Runs programs for the tests in two ways. runCommand and run collect the output through
 * juce::ChildProcess and return once the program has ended or been killed; start forks and returns
 * at once, so that a test can act on the running program, and waitForEnd then collects its end.
 * findWorkersOf searches /proc, so it needs Linux.
 */
#include "CliProgramRun.h"

#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cli_program_run
{
Result runCommand (const juce::StringArray& command, int timeoutMs, Streams streams)
{
    const int wanted = streams == Streams::outputOnly ? juce::ChildProcess::wantStdOut
                                                      : juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr;
    juce::ChildProcess process;
    Result result;
    result.started = process.start (command, wanted);
    if (! result.started)
        return result;
    // Read before the wait: a child that fills the pipe would block on its next write and never
    // end.
    result.output = process.readAllProcessOutput();
    result.finished = process.waitForProcessToFinish (timeoutMs);
    if (result.finished)
        result.exitCode = (int) process.getExitCode();
    else
        process.kill();
    return result;
}

Result run (juce::StringArray arguments, int timeoutMs, Streams streams)
{
    arguments.insert (0, QV_TEST_BRISQUEL_PROGRAM);
    return runCommand (arguments, timeoutMs, streams);
}

int start (const juce::StringArray& arguments, const juce::File& log)
{
    std::vector<std::string> texts { QV_TEST_BRISQUEL_PROGRAM };
    for (const auto& argument : arguments)
        texts.push_back (argument.toStdString());
    // These pointers refer into texts, which must not grow any more: a reallocation could move the
    // strings.
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back (text.data());
    // execv finds the end of the arguments by this null.
    argv.push_back (nullptr);
    // Emptied before the start returns: a test that waits for a line in the log must not find
    // it in the previous run's text, still there until a child would empty it.
    const int fd = ::open (log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;

    // The log descriptor closes on exec, but its copies made by dup2 stay open as the program's
    // output.
    const auto child = ::fork();
    if (child == 0)
    {
        ::setpgid (0, 0); // a group of its own with its worker, as a shell's job has
        ::dup2 (fd, 1);
        ::dup2 (fd, 2);
        ::execv (argv[0], argv.data());
        ::_exit (98);
    }
    ::close (fd);
    // Only the parent gets here: the child becomes the program or exits with 98. A failed fork
    // gives -1.
    return child;
}

// Needs a process that leads its own group, as start makes it, since the kill addresses the whole
// group. The end can be collected only once.
int waitForEnd (int processId, int timeoutMs)
{
    int status = 0;
    for (int waited = 0; waited < timeoutMs; waited += 10)
    {
        // Exit code 1 gives 1; an end by SIGKILL, signal 9, gives 137.
        if (::waitpid (processId, &status, WNOHANG) == processId)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        juce::Thread::sleep (10);
    }
    ::kill (-processId, SIGKILL);
    ::waitpid (processId, &status, 0);
    return -1;
}

std::vector<int> findWorkersOf (const juce::File& home)
{
    std::vector<int> found;
    for (const auto& process : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        if (! process.getFileName().containsOnly ("0123456789")
            || ! process.getChildFile ("cmdline").loadFileAsString().contains ("qv_inference_util"))
            continue;
        // The variables are separated by zero bytes, which end a juce::String.
        juce::MemoryBlock environment;
        // A process that has ended meanwhile leaves this block empty and is not counted.
        process.getChildFile ("environ").loadFileAsData (environment);
        const std::string variables (static_cast<const char*> (environment.getData()), environment.getSize());
        const std::string zero (1, '\0');
        // Zeros on both sides make the whole entry match, even the first or last: HOME=/a is not
        // found in HOME=/ab.
        if ((zero + variables + zero).find (zero + "HOME=" + home.getFullPathName().toStdString() + zero) != std::string::npos)
            found.push_back (process.getFileName().getIntValue());
    }
    return found;
}
} // namespace cli_program_run
