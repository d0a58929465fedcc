#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Turns SIGINT, SIGTERM and SIGHUP into one call on the message thread, so that an
    interrupted command-line run can end in order: its worker told to quit, its half-written
    files and cache folders removed, and an exit code that says it did not finish. (Left to
    JUCE, Ctrl+C quits as if the run had succeeded and the other two end the process where it
    stands.) The handler is taken back after the first signal, so a second one ends the
    program at once, as a user who presses Ctrl+C again expects.

    A signal that the program was started with ignored (nohup's SIGHUP) stays ignored. One
    object at a time. The handler outlives the object, to the program's end: a signal after the
    run is over is noted and changes nothing, so a run whose output is written ends as it
    finished.
    [message thread] */
class CliInterruption
{
public:
    explicit CliInterruption (std::function<void (int signalNumber)> onSignal);
    ~CliInterruption();

    /** True once one of the signals has come, before the message loop has heard of it: for
        what blocks the message thread (the debugger wait). [any thread] */
    static bool hasSignalArrived();

    /** "SIGINT", "SIGTERM", "SIGHUP". */
    static juce::String nameOf (int signalNumber);

private:
    void readSignals (int fd);

    std::function<void (int)> onSignal;
    bool signalled = false;

    JUCE_DECLARE_NON_COPYABLE (CliInterruption)
};
