#include "CliDebuggerWait.h"

#include "CliConsole.h"

void waitForDebugger (CliConsole& console, const std::function<bool()>& isDebuggerAttached, int pollMs)
{
    console.printMessage ("Waiting for debugger to attach...");

    while (! isDebuggerAttached())
        juce::Thread::sleep (pollMs);

    console.printMessage ("Debugger attached.");
}

void waitForDebugger (CliConsole& console)
{
    waitForDebugger (console, [] { return juce::Process::isRunningUnderDebugger(); });
}
