#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

/** Where the command line writes: results to one stream, errors to the other, each line
    flushed at once so that a caller reading both sees them as they happen.
    The process's console uses std::cout and std::cerr; tests pass string streams.

    Every text is printed as printable() shows it: names of files come from outside, and a
    control character in one would move the cursor, clear the screen or start a line of its
    own on the user's terminal. */
class CliConsole
{
public:
    CliConsole (std::ostream& out, std::ostream& err);

    /** The process's standard output and standard error. */
    static CliConsole& standard();

    /** The text with each control character (U+0000 to U+001F, U+007F, U+0080 to U+009F)
        written as an escape: "\n", "\r" and "\t" for those three, "\x1b" for the others up
        to U+007F and "\u009b" above. Other text, a backslash among it, is left as it is. */
    [[nodiscard]] static juce::String printable (const juce::String& text);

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
