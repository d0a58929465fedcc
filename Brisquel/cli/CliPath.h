#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** The one way a path of the command line becomes a file, for its check and for its use
    alike. The path is taken literally, as the system takes it: an absolute one as it is, a
    relative one below the working folder. A leading '~' is a name like any other (JUCE's
    parsing would take it for a home folder; expanding it is the shell's job). */
namespace CliPath
{
/** The file `text` (UTF-8, as the argument was given) names; the default juce::File for an
    empty text, which names nothing. */
[[nodiscard]] juce::File fileFromArgument (const std::string& text);
} // namespace CliPath
