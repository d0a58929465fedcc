/*
 * Writes text to the two streams, passing it through printable() first, so that the only raw line
 * ends are those added here.
 */
#include "CliConsole.h"

#include <iostream>

namespace
{
bool isControl (juce::juce_wchar c) noexcept
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

juce::String escaped (juce::juce_wchar c)
{
    switch (c)
    {
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        default: break;
    }

    return (c < 0x80 ? "\\x" : "\\u00") + juce::String::toHexString ((int) c).paddedLeft ('0', 2);
}
} // namespace

CliConsole::CliConsole (std::ostream& out, std::ostream& err) : outStream (out), errStream (err)
{
}

CliConsole& CliConsole::standard()
{
    static CliConsole console (std::cout, std::cerr);
    return console;
}

juce::String CliConsole::printable (const juce::String& text)
{
    auto chars = text.getCharPointer();

    // Looks for the first control character. Text without one is returned as it is, and no new
    // string is built.
    while (! chars.isEmpty() && ! isControl (*chars))
        ++chars;

    if (chars.isEmpty())
        return text;

    juce::String result;
    // The extra 16 bytes are only a head start for the longer escapes; the string grows if they
    // need more.
    result.preallocateBytes (text.getNumBytesAsUTF8() + 16);

    for (auto c = text.getCharPointer(); ! c.isEmpty(); ++c)
    {
        if (isControl (*c))
            result << escaped (*c);
        else
            result += *c;
    }

    return result;
}

void CliConsole::printMessage (const juce::String& line)
{
    outStream << printable (line).toStdString() << '\n' << std::flush;
}

void CliConsole::printError (const juce::String& line)
{
    errStream << printable (line).toStdString() << '\n' << std::flush;
}

void CliConsole::printPart (const juce::String& text)
{
    outStream << printable (text).toStdString() << std::flush;
}
