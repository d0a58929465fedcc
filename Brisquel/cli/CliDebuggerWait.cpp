/*
 * Blocks the calling thread in a sleep-and-poll loop until a debugger shows up or the stop test
 * holds; the short overload supplies the real tests.
 */
#include "CliDebuggerWait.h"

#include "CliConsole.h"
#include "CliInterruption.h"

void waitForDebugger (CliConsole& console, const std::function<bool()>& isDebuggerAttached, int pollMs,
                      const std::function<bool()>& shouldStop)
{
    console.printMessage ("Waiting for debugger to attach...");

    while (! isDebuggerAttached())
    {
        // Asked only after the attach test fails, so an attached debugger wins over a pending
        // stop.
        if (shouldStop && shouldStop())
            return;
        juce::Thread::sleep (pollMs);
    }

    console.printMessage ("Debugger attached.");
}

void waitForDebugger (CliConsole& console)
{
    // The message loop, which hears of the signal, waits behind this loop.
    waitForDebugger (console, [] { return juce::Process::isRunningUnderDebugger(); }, 100,
                     [] { return CliInterruption::hasSignalArrived(); });
}
