/*
 * Ties each .wav file in the hand-off folder to a pipe through the part of its name before the
 * '@', and deletes files left over from answers that were never sent. Both removals share one
 * walk, which settles where to look and which names count; each adds its own test of the owner.
 */
#include "AnswerFiles.h"

#include "PipeLocation.h"
#include "PipeOwnership.h"

#include <qv_util/files/LinkFreeWalk.h>
#include <qv_util/qv_util.h>

namespace answer_files
{
namespace
{
constexpr juce::juce_wchar separator = '@';

/** The regular files directly in the hand-off folder whose name says which pipe's worker wrote
    them, with that pipe's name; none when a link leads to the folder. */
template <typename Visit>
void forEachAnswerFile (const Folders& where, Visit&& visit)
{
    namespace folders = qv_util::folders;
    const auto& folder = where.handOff;
    if (! folder.isDirectory() || ! folders::isReachedWithoutLinks (folder, where.applicationData))
        return;

    for (const auto& file : folders::findEntriesWithoutLinks (folder, folders::EntryKind::files, "*@*.wav"))
    {
        const auto name = file.getFileName();
        if (const auto pipeName = name.substring (0, name.indexOfChar (separator)); pipe_location::isValidPipeName (pipeName))
            visit (file, pipeName);
    }
}
} // namespace

Folders Folders::current()
{
    return { qv_util::folders::getHandOffFolder(), qv_util::folders::getApplicationDataFolder() };
}

juce::String namePrefix (const juce::String& pipeName)
{
    return pipeName + juce::String::charToString (separator);
}

int removeFilesOf (const juce::String& pipeName, const Folders& folders)
{
    int removed = 0;
    forEachAnswerFile (folders, [&] (const juce::File& file, const juce::String& owner)
    {
        if (owner == pipeName && file.deleteFile())
            ++removed;
    });
    if (removed > 0)
        qv_util::logInfo ("answer_files::removeFilesOf - removed " + juce::String (removed)
                          + " hand-off files of an ended worker's unsent answer, pipe " + pipeName);
    return removed;
}

int removeFilesOfEndedWorkers()
{
    int removed = 0;
    forEachAnswerFile (Folders::current(), [&] (const juce::File& file, const juce::String& owner)
    {
        const auto path = pipe_location::getPipePath (owner);
        // Deletion stands last, so a file stays while its pipe has a worker or is claimed, or when
        // no path results for the name.
        if (path.isNotEmpty() && ! pipe_ownership::hasWorker (path) && ! pipe_ownership::isClaimed (path) && file.deleteFile())
            ++removed;
    });
    if (removed > 0)
        qv_util::logInfo ("answer_files::removeFilesOfEndedWorkers - removed " + juce::String (removed)
                          + " hand-off files of answers that ended workers never sent");
    return removed;
}
} // namespace answer_files
