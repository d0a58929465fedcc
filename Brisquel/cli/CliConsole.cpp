#include "CliConsole.h"

#include <iostream>

CliConsole::CliConsole (std::ostream& out, std::ostream& err) : outStream (out), errStream (err)
{
}

CliConsole& CliConsole::standard()
{
    static CliConsole console (std::cout, std::cerr);
    return console;
}

void CliConsole::printMessage (const juce::String& line)
{
    outStream << line.toStdString() << '\n' << std::flush;
}

void CliConsole::printError (const juce::String& line)
{
    errStream << line.toStdString() << '\n' << std::flush;
}

void CliConsole::printPart (const juce::String& text)
{
    outStream << text.toStdString() << std::flush;
}
