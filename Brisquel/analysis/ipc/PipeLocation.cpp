/*
 * Checks pipe names, prepares the folder the pipes live in and looks at what holds a pipe's paths.
 * getPipePath joins the first two, name before folder, so a refused name touches nothing on disk,
 * and it returns an empty string when either step fails. No state is kept between calls: an answer
 * about a path or the folder describes the disk at that moment only.
 */
#include "PipeLocation.h"

#include <qv_util/qv_util.h>

#include <sys/stat.h>
#include <unistd.h>

namespace pipe_location
{
juce::File getPipeFolder()
{
    return qv_util::folders::getApplicationDataFolder().getChildFile ("pipes");
}

bool isValidPipeName (const juce::String& name)
{
    return findPipeNameFault (name).isEmpty();
}

juce::String findPipeNameFault (const juce::String& name)
{
    if (name.isEmpty())
        return "a pipe name cannot be empty";
    // Exactly 100 characters pass, 101 do not.
    if (name.length() > 100)
        return "a pipe name has at most 100 characters";
    if (name.startsWithChar ('.'))
        return "a pipe name cannot start with '.'";
    // '/' is not in the set, so the name stays a single path component; "a..b" passes, while ".."
    // was already stopped by the leading dot.
    if (! name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-."))
        return "a pipe name holds only letters, digits, '_', '-' and '.'";
    return {};
}

PathKind getPathKind (const juce::String& path)
{
    struct stat info {};
    // Any failure of lstat counts as nothing, not just a missing entry.
    if (::lstat (path.toRawUTF8(), &info) != 0)
        return PathKind::nothing;
    return S_ISFIFO (info.st_mode) ? PathKind::fifo : PathKind::other;
}

juce::String findEndInTheWay (const juce::String& pipePath)
{
    for (const auto* end : { "_in", "_out" })
        if (getPathKind (pipePath + end) == PathKind::other)
            return pipePath + end;
    return {};
}

bool ensurePrivatePipeFolder()
{
    const auto folder = getPipeFolder();
    folder.getParentDirectory().createDirectory();
    const auto path = folder.getFullPathName();

    // An existing entry is no error yet, as it may be the folder from an earlier run; the checks
    // below decide whether it can be used.
    if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
    {
        qv_util::logError ("pipe_location::ensurePrivatePipeFolder - cannot create " + path);
        return false;
    }

    struct stat info {};

    // lstat: a symbolic link planted in place of the folder is refused, not followed.
    if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::geteuid())
    {
        qv_util::logError ("pipe_location::ensurePrivatePipeFolder - not a folder of this user: " + path);
        return false;
    }

    // The mask picks the bits of group and others: 0755 leaves 0055 and is tightened, 0700 leaves
    // 0 and skips the chmod.
    if ((info.st_mode & 0077) != 0 && ::chmod (path.toRawUTF8(), 0700) != 0)
    {
        qv_util::logError ("pipe_location::ensurePrivatePipeFolder - cannot make private: " + path);
        return false;
    }

    return true;
}

juce::String getPipePath (const juce::String& name)
{
    if (const auto fault = findPipeNameFault (name); fault.isNotEmpty())
    {
        qv_util::logError ("pipe_location::getPipePath - invalid pipe name: " + name + " (" + fault + ")");
        return {};
    }

    if (! ensurePrivatePipeFolder())
        return {};

    return getPipeFolder().getChildFile (name).getFullPathName();
}
} // namespace pipe_location
