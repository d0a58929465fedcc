#include "BatchInputFiles.h"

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

    /** The folder's path with every link resolved, or empty when it cannot be resolved. */
    std::string resolvedPath (const juce::File& folder)
    {
        std::error_code error;
        const auto resolved = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
        return error ? std::string() : resolved.string();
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

        void walk (const juce::File& folder, int depth)
        {
            const auto here = resolvedPath (folder);
            if (here.empty() || ! walked.insert (here).second)
                return;

            // One level at a time: the iterator's own recursion would follow a link to a
            // folder above the one it was given again and again. Sorted, so that a folder
            // reached by two paths is always searched by the same one.
            std::vector<std::pair<juce::File, bool>> entries;
            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            {
                if (limits.cancelled != nullptr && limits.cancelled->load (std::memory_order_relaxed))
                    return;
                entries.emplace_back (entry.getFile(), entry.isDirectory());
            }
            std::sort (entries.begin(), entries.end(),
                       [] (const auto& a, const auto& b) { return a.first.getFileName().compareNatural (b.first.getFileName(), false) < 0; });

            for (const auto& [item, isFolder] : entries)
            {
                if (shouldStop())
                    return;

                if (! isFolder)
                {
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

                if (item.isSymbolicLink())
                {
                    const auto target = resolvedPath (item);
                    if (target.empty() || isSameOrInside (here, target))
                        continue; // a link back up would bring the walk round again
                }

                walk (item, depth + 1);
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
            collector.walk (item, 0);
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
