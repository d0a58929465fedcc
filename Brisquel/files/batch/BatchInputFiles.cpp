#include "BatchInputFiles.h"

#include <qv_util/files/NativePath.h>
#include <qv_util/logging/Logger.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace batch
{
namespace
{
    bool isAbsolutePathText (const juce::String& path)
    {
        return path.startsWithChar ('/');
    }

    namespace fs = std::filesystem;

    /** The folder's path with every link resolved, or empty when it cannot be resolved. */
    std::string resolvedPath (const fs::path& folder)
    {
        std::error_code error;
        const auto resolved = fs::canonical (folder, error);
        return error ? std::string() : resolved.string();
    }

    /** The listed path as a file: itself when its bytes are UTF-8, else its shown form (which
        the runner refuses by name, so that nothing is written under a name not given). */
    juce::File toFile (const fs::path& path)
    {
        if (auto file = qv_util::fileFromNativePath (path.native()))
            return *file;
        return qv_util::shownFileForNativePath (path.native());
    }

    bool isSameOrInside (const std::string& path, const std::string& folder)
    {
        return path == folder
               || (path.size() > folder.size() && path.compare (0, folder.size(), folder) == 0
                   && (folder.back() == '/' || path[folder.size()] == '/'));
    }

    class Collector
    {
    public:
        Collector (const FilePredicate& acceptToUse, const juce::Array<juce::File>& listed, const CollectLimits& limitsToUse)
            : accept (acceptToUse),
              limits (limitsToUse)
        {
            for (const auto& file : listed)
                seen.insert (file.getFullPathName());
        }

        bool shouldStop() const
        {
            return (int) result.size() >= limits.maxFiles
                   || (limits.cancelled != nullptr && limits.cancelled->load (std::memory_order_relaxed));
        }

        void consider (const juce::File& file)
        {
            // Paths compare as the file system compares names: case-sensitive on Linux.
            if (shouldStop() || file.isHidden() || seen.count (file.getFullPathName()) != 0 || (accept && ! accept (file)))
                return;

            seen.insert (file.getFullPathName());
            result.push_back (file);
        }

        void walk (const fs::path& folder, int depth)
        {
            const auto here = resolvedPath (folder);
            if (here.empty() || ! walked.insert (here).second)
                return;

            // One level at a time: the iterator's own recursion would follow a link to a
            // folder above the one it was given again and again. Sorted, so that a folder
            // reached by two paths is always searched by the same one. Names come as the
            // file system's bytes, which need not be UTF-8.
            struct Entry
            {
                fs::path path;
                juce::File file;
                bool isFolder, isRegular;
            };
            std::vector<Entry> entries;
            std::error_code error;
            for (fs::directory_iterator listing (folder, error); ! error && listing != fs::directory_iterator();
                 listing.increment (error))
            {
                if (limits.cancelled != nullptr && limits.cancelled->load (std::memory_order_relaxed))
                    return;
                // Links are followed for both; a named pipe or a device is neither.
                std::error_code typeError;
                const bool isFolder = listing->is_directory (typeError);
                const bool isRegular = ! isFolder && listing->is_regular_file (typeError);
                entries.push_back ({ listing->path(), toFile (listing->path()), isFolder, isRegular });
            }
            std::sort (entries.begin(), entries.end(),
                       [] (const auto& a, const auto& b) { return a.file.getFileName().compareNatural (b.file.getFileName(), false) < 0; });

            for (const auto& [path, item, isFolder, isRegular] : entries)
            {
                if (shouldStop())
                    return;

                if (! isFolder)
                {
                    if (isRegular)
                        consider (item);
                    continue;
                }

                // What a hidden folder holds is hidden too: the settings and caches of programs
                // (this one's among them) below a home folder, never the user's recordings.
                if (item.isHidden())
                    continue;

                if (depth >= limits.maxDepth)
                {
                    hitDepthLimit = true;
                    continue;
                }

                std::error_code linkError;
                if (fs::is_symlink (path, linkError))
                {
                    const auto target = resolvedPath (path);
                    if (target.empty() || isSameOrInside (here, target))
                        continue; // a link back up would bring the walk round again
                }

                walk (path, depth + 1);
            }
        }

        std::vector<juce::File> result;
        bool hitDepthLimit = false;

    private:
        const FilePredicate& accept;
        const CollectLimits& limits;
        // Already listed and already found; a set because folders may hold many thousands of files.
        std::set<juce::String> seen;
        // Folders searched, by their resolved path: each once, however many links lead there.
        std::set<std::string> walked;
    };
} // namespace

juce::Array<juce::File> collectInputFiles (const juce::StringArray& paths, const FilePredicate& accept,
                                           const juce::Array<juce::File>& alreadyListed, const CollectLimits& limits)
{
    Collector collector (accept, alreadyListed, limits);

    for (const auto& path : paths)
    {
        if (collector.shouldStop())
            break;

        if (! isAbsolutePathText (path))
            continue;

        const juce::File item (path);

        if (item.isDirectory())
            collector.walk (fs::path (item.getFullPathName().toStdString()), 0);
        else if (item.existsAsFile())
            collector.consider (item);
    }

    if ((int) collector.result.size() >= limits.maxFiles)
        qv_util::logWarning ("batch::collectInputFiles - stopped at " + juce::String (limits.maxFiles) + " files");
    if (collector.hitDepthLimit)
        qv_util::logWarning ("batch::collectInputFiles - folders deeper than " + juce::String (limits.maxDepth) + " levels were not searched");

    auto& sorted = collector.result;
    std::stable_sort (sorted.begin(), sorted.end(),
                      [] (const juce::File& a, const juce::File& b)
                      { return a.getFullPathName().compareNatural (b.getFullPathName(), false) < 0; });

    juce::Array<juce::File> result;
    result.ensureStorageAllocated ((int) sorted.size());

    for (const auto& file : sorted)
        result.add (file);

    return result;
}
} // namespace batch
