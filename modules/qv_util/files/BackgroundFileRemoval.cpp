#include "BackgroundFileRemoval.h"

#include "ProductFolders.h"

#include "../misc/BackgroundQueue.h"

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace qv_util
{
namespace
{
    /** Deletes the queued names one by one; its end (at the process's or the library's end)
        waits for the last of them. */
    BackgroundQueue& remover()
    {
        static BackgroundQueue instance;
        return instance;
    }

    void removeLater (const juce::File& name)
    {
        remover().add ([name] { (void) name.deleteRecursively(); });
    }
} // namespace

juce::File getRemovalFolder()
{
    return folders::getTemporaryFolder().getChildFile (".removing");
}

namespace
{
    /** A new name in the removal folder for the given one; none when the folder can't be made. */
    juce::File removalNameFor (const juce::File& file)
    {
        const auto folder = getRemovalFolder();
        if (! folder.isDirectory() && ! folder.createDirectory())
            return {};
        (void) ::chmod (folder.getFullPathName().toRawUTF8(), S_IRWXU);
        return folder.getNonexistentChildFile (file.getFileNameWithoutExtension(), file.getFileExtension(), false);
    }
} // namespace

void freeContentsInBackground (const juce::File& file)
{
    if (! file.existsAsFile())
        return;
    const auto name = removalNameFor (file);
    if (name != juce::File() && ::link (file.getFullPathName().toRawUTF8(), name.getFullPathName().toRawUTF8()) == 0)
        removeLater (name);
}

void releaseAfterRemoval (const juce::File& file, std::shared_ptr<void> holder)
{
    if (holder != nullptr && ! file.exists())
        remover().add ([held = std::move (holder)]() mutable { held.reset(); });
}

void removeInBackground (const juce::File& fileOrFolder)
{
    if (! fileOrFolder.exists())
        return;
    const auto name = removalNameFor (fileOrFolder);
    if (name != juce::File() && std::rename (fileOrFolder.getFullPathName().toRawUTF8(), name.getFullPathName().toRawUTF8()) == 0)
    {
        removeLater (name);
        return;
    }
    (void) fileOrFolder.deleteRecursively();
}
} // namespace qv_util
