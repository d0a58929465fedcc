#pragma once

#include <functional>

class CliConsole;

/** --wait-for-debugger: prints "Waiting for debugger to attach...", tests every `pollMs`
    whether a debugger is attached, and prints "Debugger attached." once one is. No time
    limit: the user asked to wait; but the wait ends without a word when `shouldStop` holds
    (the program was interrupted). [message thread; blocks it] */
void waitForDebugger (CliConsole& console, const std::function<bool()>& isDebuggerAttached, int pollMs = 100,
                      const std::function<bool()>& shouldStop = {});

/** The same with the operating system's test, stopped by an interrupting signal. */
void waitForDebugger (CliConsole& console);
