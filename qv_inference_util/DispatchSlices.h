#pragma once

#include <functional>

/** Runs the message loop and calls `pass` at the end of every slice of sliceMs, until `pass`
    returns false; a slice lasts as long as the messages it dispatches. Between messages the
    thread sleeps until the next message or the end of the slice. (JUCE's runDispatchLoopUntil
    wakes every millisecond on Linux to look for messages, which at rest costs the worker a
    few percent of a core.) Ends the message loop: call it once per process.
    [message thread] */
void runInDispatchSlices (int sliceMs, const std::function<bool()>& pass);
