/*
 * Checks raw argument bytes for valid UTF-8 before they are used as text, and shows what it
 * refuses with the broken bytes replaced.
 */
#include "CliArguments.h"

#include "CliConsole.h"

#include <qv_util/text/Utf8Text.h>

#include <cstring>

namespace CliArguments
{
juce::String findBrokenArgument (int argc, const char* const* argv)
{
    // Starts at 1 to pass over the program name. Null entries are skipped, and a null argv gives
    // the empty result.
    for (int i = 1; i < argc && argv != nullptr; ++i)
        if (argv[i] != nullptr && ! qv_util::isValidUtf8 (argv[i], std::strlen (argv[i])))
            return CliConsole::printable ("Error: Argument " + juce::String (i) + " is not valid UTF-8 text: '"
                                          + qv_util::stringFromUtf8Replacing (argv[i], std::strlen (argv[i])) + "'.");
    return {};
}

CliParameters::Override checkOverrideBytes (std::string_view text)
{
    // The parameter check only sees text that was decoded whole.
    if (const auto checked = qv_util::stringFromUtf8 (text))
        return CliParameters::checkOverride (*checked);

    CliParameters::Override refused;
    refused.error = "Error: Invalid --param '" + qv_util::stringFromUtf8Replacing (text) + "': not valid UTF-8 text.";
    return refused;
}
} // namespace CliArguments
