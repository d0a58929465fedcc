#pragma once

#include <functional>

class CliConsole;

/** --wait-for-debugger: prints "Waiting for debugger to attach...", tests every `pollMs`
    whether a debugger is attached, and prints "Debugger attached." once one is. No time
    limit: the user asked to wait. [message thread; blocks it] */
void waitForDebugger (CliConsole& console, const std::function<bool()>& isDebuggerAttached, int pollMs = 100);

/** The same with the operating system's test. */
void waitForDebugger (CliConsole& console);
