#include "FuzzReaders.h"

#include <Brisquel/cli/CliArguments.h>
#include <Brisquel/cli/CliCommandLine.h>
#include <Brisquel/cli/CliConsole.h>

#include <sstream>
#include <string>

namespace qv_fuzz
{
// The command line: the bytes split at zero bytes are the arguments after the program's name.
// They are checked as the program's entry point checks them, then parsed. Arguments naming
// a folder other than the working one are left out: parsing may create preset files and
// output folders.
void readCommandLine (const std::uint8_t* data, std::size_t size)
{
    prepareWorkingFolder();

    std::vector<std::string> arguments { "Brisquel" };
    std::string current;
    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
        {
            arguments.push_back (current);
            current.clear();
        }
        else
        {
            current.push_back ((char) data[i]);
        }
    }
    arguments.push_back (current);

    std::vector<const char*> argv;
    for (const auto& argument : arguments)
        argv.push_back (argument.c_str());

    if (CliArguments::findBrokenArgument ((int) argv.size(), argv.data()).isNotEmpty())
        return;

    juce::StringArray parameters;
    for (std::size_t i = 1; i < arguments.size(); ++i)
    {
        if (arguments[i].find ('/') != std::string::npos || arguments[i].find ("..") != std::string::npos)
            return;
        parameters.add (juce::String (juce::CharPointer_UTF8 (argv[i]))); // as the entry point makes them
    }

    // What parsing creates stays in a folder of its own, emptied after each command line.
    const auto base = juce::File::getCurrentWorkingDirectory();
    const auto folder = base.getChildFile ("cli");
    folder.createDirectory();
    folder.setAsCurrentWorkingDirectory();

    std::ostringstream out, err;
    CliConsole console (out, err);
    const auto outcome = CliCommandLine::parseArguments (
        parameters, console, [] (juce::ValueTree&, const juce::StringArray&, const juce::ValueTree&) { return true; });
    juce::ignoreUnused (outcome);

    base.setAsCurrentWorkingDirectory();
    if (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0)
        folder.deleteRecursively();
}
} // namespace qv_fuzz
