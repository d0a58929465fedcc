#include "FileLocator.h"

#include <juce_events/juce_events.h>

#include <climits>
#include <cstdlib>

namespace qv_util
{
namespace
{
    std::string canonicalPath (const juce::File& folder)
    {
        const auto path = folder.getFullPathName().toStdString();
        char resolved[PATH_MAX];
        if (::realpath (path.c_str(), resolved) != nullptr)
            return resolved;
        return path;
    }
} // namespace

FileLocator::FileLocator (const juce::File& rootIn, const juce::String& wantedNameIn)
    : juce::Thread ("qv_util::FileLocator"), root (rootIn), wantedName (wantedNameIn)
{
}

FileLocator::~FileLocator()
{
    stopThread (2000);
}

std::optional<juce::File> FileLocator::getResult() const
{
    if (! finished.load() || ! found.load())
        return std::nullopt;
    return juce::File (resultPath);
}

void FileLocator::run()
{
    const auto result = search (root);

    if (result.has_value())
    {
        resultPath = result->getFullPathName();
        found = true;
    }

    // A search cut short by the owner is not a result: nobody is waiting for it.
    const bool stopped = threadShouldExit();
    finished = true;

    if (onResult != nullptr && ! stopped)
    {
        auto callback = onResult;
        juce::MessageManager::callAsync ([callback, result] { callback (result); });
    }
}

std::optional<juce::File> FileLocator::search (const juce::File& folder)
{
    if (threadShouldExit())
        return std::nullopt;

    if (folder.getFileName() == wantedName)
        return folder;

    // Links are followed, so a link back up the tree would make the walk endless: every
    // real folder is entered once.
    if (! visited.insert (canonicalPath (folder)).second)
        return std::nullopt;

    const auto subfolders = folder.findChildFiles (juce::File::findDirectories, false, "*",
                                                   juce::File::FollowSymlinks::yes);
    foldersScanned += subfolders.size();

    for (const auto& subfolder : subfolders)
    {
        if (threadShouldExit())
            return std::nullopt;

        if (auto match = search (subfolder))
            return match;
    }

    return std::nullopt;
}
} // namespace qv_util
