#include "BackgroundFileRemoval.h"

#include "ProductFolders.h"

#include "../misc/BackgroundQueue.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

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

namespace
{
    /** Whether a path still names the file (device and inode) that was there. */
    bool stillNames (const std::string& path, dev_t device, ino_t inode)
    {
        struct stat now {};
        return ::stat (path.c_str(), &now) == 0 && now.st_dev == device && now.st_ino == inode;
    }
} // namespace

void freeContentsInBackground (const juce::File& file)
{
    if (! file.existsAsFile())
        return;
    const auto name = removalNameFor (file);
    const auto path = file.getFullPathName().toStdString();
    struct stat linked {};
    if (name == juce::File() || ::link (path.c_str(), name.getFullPathName().toRawUTF8()) != 0 || ::stat (path.c_str(), &linked) != 0)
        return;

    // The second name must be the last to go, or the caller's removal frees the blocks after
    // all: it waits (a while at most) until the caller has deleted or replaced the file.
    remover().add ([name, path, device = linked.st_dev, inode = linked.st_ino]
    {
        for (int waited = 0; waited < 10000 && stillNames (path, device, inode); waited += 2)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        (void) name.deleteRecursively();
    });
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
