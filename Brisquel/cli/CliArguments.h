#pragma once

#include "CliParameters.h"

#include <juce_core/juce_core.h>

#include <string_view>

/** The command line's bytes, checked before anything turns them into juce::String: JUCE's
    UTF-8 reader steps over the end of a broken sequence, and the path or parameter built
    from it is then not the one given. */
namespace CliArguments
{
/** The "Error: " line for the first argument after the program name that is not valid UTF-8
    text, or empty when every one is. The line is printed before there is a console, so it
    shows the argument as CliConsole::printable does. */
[[nodiscard]] juce::String findBrokenArgument (int argc, const char* const* argv);

/** One "Key=Value" override given as bytes: refused with an "Error: " line when it is not
    valid UTF-8 text, otherwise checked as CliParameters::checkOverride checks it. */
[[nodiscard]] CliParameters::Override checkOverrideBytes (std::string_view text);
} // namespace CliArguments
