#include "CliProgramRun.h"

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
} // namespace cli_program_run
