#pragma once

#include <juce_core/juce_core.h>

/** Where both ends of the pipe find it. A pipe name becomes a path in a folder that only the
    user can enter (mode 0700), never in a shared world-writable place such as /tmp, so that
    no other user can open, replace or listen on the pipe. */
namespace pipe_location
{
/** <user application data>/Quorvane/Brisquel/pipes */
juce::File getPipeFolder();

/** Letters, digits, '_', '-' and '.', 1 to 100 of them, not starting with '.': a name that
    cannot leave the pipe folder. */
[[nodiscard]] bool isValidPipeName (const juce::String& name);

/** Why isValidPipeName refuses the name, as a sentence for the user; empty for a valid name.
    Such a name never becomes valid: waiting for its pipe is of no use. */
[[nodiscard]] juce::String findPipeNameFault (const juce::String& name);

/** Creates the folder when missing and makes sure it is a real folder of this user with no
    access for others. False when that cannot be ensured. */
[[nodiscard]] bool ensurePrivatePipeFolder();

/** What has the name `path`, links not followed. */
enum class PathKind
{
    nothing,
    fifo,
    other  // a file, a folder or a link: never to be taken for a pipe end
};
[[nodiscard]] PathKind getPathKind (const juce::String& path);

/** The end of the pipe at `pipePath` ("_in" or "_out") that something other than a FIFO holds
    (a file, a folder or a link); empty when there is none. No worker makes or reads a pipe past
    it, however long one waits. */
[[nodiscard]] juce::String findEndInTheWay (const juce::String& pipePath);

/** The absolute path JUCE's NamedPipe uses for `name` (it appends "_in" and "_out");
    empty when the name is invalid or the folder is not private. */
juce::String getPipePath (const juce::String& name);
} // namespace pipe_location
