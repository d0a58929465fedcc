#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

/** Where the command line writes: results to one stream, errors to the other, each line
    flushed at once so that a caller reading both sees them as they happen.
    The process's console uses std::cout and std::cerr; tests pass string streams. */
class CliConsole
{
public:
    CliConsole (std::ostream& out, std::ostream& err);

    /** The process's standard output and standard error. */
    static CliConsole& standard();

    /** One line to standard output. */
    void printMessage (const juce::String& line);
    /** One line to standard error. */
    void printError (const juce::String& line);
    /** Text to standard output without a line end (a line that a later text completes). */
    void printPart (const juce::String& text);

    std::ostream& out() noexcept { return outStream; }
    std::ostream& err() noexcept { return errStream; }

private:
    std::ostream& outStream;
    std::ostream& errStream;
};
