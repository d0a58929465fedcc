/*
 * Judges folder entries by what they are themselves, not by what a link points to. mayTidy()
 * accepts a folder only when no step between it and the application-data folder is a link. The
 * recursive listing enters real folders only, so a link inside cannot lead it elsewhere or round
 * in a circle.
 */
#include "LinkFreeWalk.h"
#include "ProductFolders.h"

#include "../logging/Logger.h"

#include <sys/stat.h>

namespace qv_util::folders
{
bool isReachedWithoutLinks (const juce::File& path, const juce::File& root)
{
    // The loop below ends only on meeting root, which a path outside it never does.
    if (path != root && ! path.isAChildOf (root))
        return false;

    // With root /a and path /a/b/c, c and b are tested but /a is not.
    for (auto step = path; step != root; step = step.getParentDirectory())
        if (step.isSymbolicLink())
            return false;

    return true;
}

bool mayTidy (const juce::File& folder, const juce::String& tidier)
{
    if (! folder.isDirectory())
        return false;
    if (isReachedWithoutLinks (folder, getApplicationDataFolder()))
        return true;
    qv_util::logWarning (tidier + " - Not tidying a folder reached through a symbolic link or outside the application-data folder: "
                         + folder.getFullPathName());
    return false;
}

juce::Array<juce::File> findEntriesWithoutLinks (const juce::File& folder, EntryKind kind, const juce::String& pattern)
{
    juce::Array<juce::File> entries;

    // The listing reports a link as what it points to; lstat says what the entry is.
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, pattern,
                                                    juce::File::FollowSymlinks::no))
    {
        struct stat info {};
        // An entry that vanished after the listing is skipped.
        if (::lstat (entry.getFullPathName().toRawUTF8(), &info) != 0)
            continue;

        if (kind == EntryKind::files ? S_ISREG (info.st_mode) : S_ISDIR (info.st_mode))
            entries.add (entry);
    }

    return entries;
}

juce::Array<juce::File> findFilesBelowWithoutLinks (const juce::File& folder, const juce::String& pattern)
{
    auto found = findEntriesWithoutLinks (folder, EntryKind::files, pattern);
    // The pattern is not passed on for folders, so it filters file names alone.
    for (const auto& inner : findEntriesWithoutLinks (folder, EntryKind::folders))
        found.addArray (findFilesBelowWithoutLinks (inner, pattern));
    return found;
}
} // namespace qv_util::folders
