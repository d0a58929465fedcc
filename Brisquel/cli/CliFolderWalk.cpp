/*
 * Lists a folder tree depth first and sorts the accepted names by whether they are regular files
 * with usable paths. The recursive step reads a whole folder, classifying non-folders as it meets
 * them, and only then descends into the sub-folders it gathered. All levels share one set of
 * visited folders and one result.
 */
#include "CliFolderWalk.h"

#include <qv_util/files/NativePath.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <tuple>

#include <sys/stat.h>

namespace
{
namespace fs = std::filesystem;

// Identifies a folder whatever path leads to it; the device is needed because inode numbers repeat
// across file systems.
struct FolderId
{
    dev_t device;
    ino_t inode;

    bool operator< (const FolderId& other) const noexcept
    {
        return std::tie (device, inode) < std::tie (other.device, other.inode);
    }
};

struct Subfolder
{
    fs::path path;
    FolderId id;
};

juce::File toShownFile (const fs::path& path)
{
    return qv_util::shownFileForNativePath (path.native());
}

class Walker
{
public:
    Walker (const std::function<bool (const juce::File&)>& keepToUse, const std::function<bool()>& shouldStopToUse)
        : keep (keepToUse), shouldStop (shouldStopToUse)
    {
    }

    CliFolderWalk::Found run (const fs::path& root)
    {
        struct stat info {};
        if (::stat (root.c_str(), &info) == 0)
            visited.insert ({ info.st_dev, info.st_ino });

        walk (root, true);
        return std::move (found);
    }

private:
    // Once true it stays true, so every level of the recursion unwinds without asking the caller
    // again.
    bool stopNow()
    {
        if (! found.stopped && shouldStop && shouldStop())
            found.stopped = true;
        return found.stopped;
    }

    void walk (const fs::path& folder, bool isInput)
    {
        std::vector<Subfolder> subfolders;

        // The listing is closed before the walk goes deeper: a deep tree holds no descriptor per level.
        {
            std::error_code error;
            fs::directory_iterator listing (folder, error);

            if (error)
            {
                if (! isInput)
                    found.unreadableFolders.emplace_back (toShownFile (folder), juce::String (error.message()));
                return;
            }

            for (; listing != fs::directory_iterator(); listing.increment (error))
            {
                if (stopNow())
                    return;

                const auto& path = listing->path();
                struct stat info {};
                // stat follows links, so a link to a folder counts as a folder, while a dangling
                // link fails and is taken as not regular.
                const bool known = ::stat (path.c_str(), &info) == 0;

                if (known && S_ISDIR (info.st_mode))
                    subfolders.push_back ({ path, { info.st_dev, info.st_ino } });
                else
                    take (path, known && S_ISREG (info.st_mode));
            }

            // A failed increment turns the iterator into the end iterator, so the error shows only
            // after the loop; entries read before it stay in the result.
            if (error)
                found.unreadableFolders.emplace_back (toShownFile (folder), juce::String (error.message()));
        }

        // In name order, so that which of two paths to a folder is walked does not depend on
        // the order of the listing.
        std::sort (subfolders.begin(), subfolders.end(),
                   [] (const Subfolder& a, const Subfolder& b) { return a.path.native() < b.path.native(); });

        for (const auto& subfolder : subfolders)
        {
            if (stopNow())
                return;

            // Given folders a and b, with a/x linking to b, a goes first: b's files are found
            // under a/x and b itself is skipped.
            if (visited.insert (subfolder.id).second)
                walk (subfolder.path, false);
        }
    }

    void take (const fs::path& path, bool isRegular)
    {
        const auto file = qv_util::fileFromNativePath (path.native());
        const auto shown = file.has_value() ? *file : toShownFile (path);

        if (keep && ! keep (shown))
            return;

        // Tested before the name, so a pipe whose path is not valid UTF-8 lands in notRegular, not
        // brokenNames.
        if (! isRegular)
            found.notRegular.push_back (shown);
        else if (file.has_value())
            found.files.push_back (*file);
        else
            found.brokenNames.push_back (shown);
    }

    // References to the caller's functions: a Walker must not outlive them.
    const std::function<bool (const juce::File&)>& keep;
    const std::function<bool()>& shouldStop;
    std::set<FolderId> visited;
    CliFolderWalk::Found found;
};
} // namespace

namespace CliFolderWalk
{
Found walk (const juce::File& folder, const std::function<bool (const juce::File&)>& keep,
            const std::function<bool()>& shouldStop)
{
    return Walker (keep, shouldStop).run (fs::path (folder.getFullPathName().toStdString()));
}
} // namespace CliFolderWalk
