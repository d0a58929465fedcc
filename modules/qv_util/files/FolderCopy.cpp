#include "FolderCopy.h"

#include "LinkFreeWalk.h"

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

namespace qv_util
{
namespace
{
/** A new hidden folder beside `target`, made exclusively so that two copies never share
    one; an empty file when none could be made. */
juce::File createHiddenFolderBeside (const juce::File& target, const juce::String& suffix)
{
    for (int attempt = 1; attempt <= 100; ++attempt)
    {
        const auto candidate = target.getSiblingFile ("." + target.getFileName() + suffix
                                                      + (attempt == 1 ? juce::String() : "-" + juce::String (attempt)));
        // The user's mask decides the mode, as for any folder made by hand.
        if (::mkdir (candidate.getFullPathName().toRawUTF8(), 0777) == 0)
            return candidate;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

bool copyFileExactly (const juce::File& from, const juce::File& to)
{
    juce::FileInputStream in (from);
    if (! in.openedOk())
        return false;

    const auto length = in.getTotalLength();
    {
        juce::FileOutputStream out (to);
        if (! out.openedOk() || out.writeFromInputStream (in, -1) != length)
            return false;
        out.flush();
        if (! out.getStatus().wasOk())
            return false;
    }
    // A disk that filled up takes a write in part and says nothing: the size tells.
    return to.getSize() == length;
}

bool copyContents (const juce::File& source, const juce::File& target)
{
    using folders::EntryKind;

    for (const auto& file : folders::findEntriesWithoutLinks (source, EntryKind::files))
        if (! copyFileExactly (file, target.getChildFile (file.getFileName())))
            return false;

    for (const auto& folder : folders::findEntriesWithoutLinks (source, EntryKind::folders))
    {
        const auto inner = target.getChildFile (folder.getFileName());
        if (::mkdir (inner.getFullPathName().toRawUTF8(), 0777) != 0 || ! copyContents (folder, inner))
            return false;
    }

    return true;
}

bool renamePath (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}
} // namespace

bool copyFolderWhole (const juce::File& source, const juce::File& target)
{
    if (! source.isDirectory() || (target.exists() && ! target.isDirectory())
        || target.getParentDirectory().createDirectory().failed())
        return false;

    const auto partial = createHiddenFolderBeside (target, ".partial");
    if (partial == juce::File())
        return false;

    if (! copyContents (source, partial))
    {
        (void) partial.deleteRecursively();
        return false;
    }

    if (! target.exists())
    {
        if (renamePath (partial, target))
            return true;
        (void) partial.deleteRecursively();
        return false;
    }

    // The earlier copy steps aside only now, and comes back when the new one cannot go in.
    const auto aside = createHiddenFolderBeside (target, ".old");
    if (aside == juce::File() || ! renamePath (target, aside))
    {
        if (aside != juce::File())
            (void) aside.deleteFile();
        (void) partial.deleteRecursively();
        return false;
    }

    if (! renamePath (partial, target))
    {
        (void) renamePath (aside, target);
        (void) partial.deleteRecursively();
        return false;
    }

    (void) aside.deleteRecursively();
    return true;
}
} // namespace qv_util
