#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** The one way a path of the command line becomes a file, for its check and for its use
    alike. The path is taken as the system takes it: an absolute one as it is, a relative
    one below the working folder, and a ".." as the folder the system reaches through it,
    so after a link the parent of the link's target (juce::File would drop the component
    before it as text). A leading '~' is a name like any other (JUCE's parsing would take it
    for a home folder; expanding it is the shell's job). */
namespace CliPath
{
struct Resolved
{
    /** The default juce::File for an empty text, which names nothing, and on failure. */
    juce::File file;
    /** Why the text names no file, after "Cannot use the path '...': "; empty when it does. */
    juce::String failure;
    /** The path up to a ".." does not exist: the system finds nothing under the whole path. */
    bool missing = false;

    [[nodiscard]] bool failed() const noexcept { return failure.isNotEmpty(); }
};

/** The file `text` (UTF-8, as the argument was given) names. A relative path fails when the
    working folder cannot be found (it was removed, say): no folder is taken in its place.
    Everything up to the last ".." must exist; the rest may still be made. */
[[nodiscard]] Resolved resolve (const std::string& text);

/** "Cannot use the path 'text': <failure>." for a failed resolution. */
[[nodiscard]] juce::String describeFailure (const std::string& text, const Resolved& resolved);
} // namespace CliPath
