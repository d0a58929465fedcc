#include "BatchInputFiles.h"

#include <algorithm>
#include <set>
#include <vector>

namespace batch
{
namespace
{
    bool isAbsolutePathText (const juce::String& path)
    {
        return path.startsWithChar ('/');
    }

    class Collector
    {
    public:
        Collector (const FilePredicate& acceptToUse, const juce::Array<juce::File>& listed)
            : accept (acceptToUse)
        {
            for (const auto& file : listed)
                seen.insert (file.getFullPathName());
        }

        void consider (const juce::File& file)
        {
            // Paths compare as the file system compares names: case-sensitive on Linux.
            if (file.isHidden() || seen.count (file.getFullPathName()) != 0 || (accept && ! accept (file)))
                return;

            seen.insert (file.getFullPathName());
            result.push_back (file);
        }

        std::vector<juce::File> result;

    private:
        const FilePredicate& accept;
        // Already listed and already found; a set because folders may hold many thousands of files.
        std::set<juce::String> seen;
    };
} // namespace

juce::Array<juce::File> collectInputFiles (const juce::StringArray& paths,
                                           const FilePredicate& accept,
                                           const juce::Array<juce::File>& alreadyListed)
{
    Collector collector (accept, alreadyListed);

    for (const auto& path : paths)
    {
        if (! isAbsolutePathText (path))
            continue;

        const juce::File item (path);

        if (item.isDirectory())
        {
            for (const auto& entry : juce::RangedDirectoryIterator (item, true, "*", juce::File::findFiles,
                                                                    juce::File::FollowSymlinks::noCycles))
                collector.consider (entry.getFile());
        }
        else if (item.existsAsFile())
        {
            collector.consider (item);
        }
    }

    auto& sorted = collector.result;
    std::stable_sort (sorted.begin(), sorted.end(), [] (const juce::File& a, const juce::File& b)
                      { return a.getFullPathName().compareNatural (b.getFullPathName(), false) < 0; });

    juce::Array<juce::File> result;
    result.ensureStorageAllocated ((int) sorted.size());

    for (const auto& file : sorted)
        result.add (file);

    return result;
}
} // namespace batch
