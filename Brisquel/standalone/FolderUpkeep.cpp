#include "FolderUpkeep.h"

#include <qv_util/files/LinkFreeWalk.h>
#include <qv_util/qv_util.h>

#include <Brisquel/analysis/ipc/AnswerFiles.h>
#include <Brisquel/analysis/model/Analysable.h>

void createRequiredDirectories()
{
    namespace folders = qv_util::folders;
    const juce::File required[] = {
        folders::getPresetsFolder(),
        folders::getTemporaryFolder(),
        folders::getApplicationDataFolder(),
        folders::getHandOffFolder(),
        folders::getProjectsFolder(),
    };

    for (const auto& folder : required)
        if (! folder.exists() && folder.createDirectory().failed())
            qv_util::logError ("Failed to create required directory: " + folder.getFullPathName());
}

void tidyTemporaryFolders()
{
    deleteFilesOlderThan (qv_util::folders::getTemporaryFolder(), juce::RelativeTime::minutes (5));
    tidyHandOffFolder();

    // The analysable caches follow their own retention settings.
    Analysable::tidyCacheUsingSettings (false);
}

void tidyHandOffFolder()
{
    deleteFilesOlderThan (qv_util::folders::getHandOffFolder(), juce::RelativeTime::days (1));

    // The files of an answer whose worker died as it wrote them belong to nobody once no worker
    // reads that pipe and no client claims it: they go whatever their age.
    answer_files::removeFilesOfEndedWorkers();
}

void deleteFilesOlderThan (const juce::File& folder, juce::RelativeTime age)
{
    namespace folders = qv_util::folders;
    // A link in place of the folder (or of one above it) would have the old files of any
    // folder deleted.
    if (! folders::mayTidy (folder, "deleteFilesOlderThan"))
        return;

    const auto cutoff = juce::Time::getCurrentTime() - age;
    for (const auto& file : folders::findEntriesWithoutLinks (folder, folders::EntryKind::files))
        if (file.getLastModificationTime() < cutoff)
            (void) file.deleteFile();
}
