#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>
#include <vector>

/** The walk below an input folder. It follows links to folders and walks each folder once,
    by the first path that reaches it (sub-folders in name order), so that neither a loop nor
    links into folders walked already (a link to "/" meets /proc and /sys) keep it going. Only
    the names the caller wants are kept: the memory does not grow with the files passed over.
    [message thread, inside the application's start-up] */
namespace CliFolderWalk
{
/** What the walk found, in the order of the walk. */
struct Found
{
    /** Regular files (or links to them) whose names `keep` accepted. */
    std::vector<juce::File> files;
    /** Accepted names that are no regular file: named pipes, devices, dangling links. */
    std::vector<juce::File> notRegular;
    /** Accepted regular files whose paths are not valid UTF-8, in their shown form: no output
        name may be built from them. */
    std::vector<juce::File> brokenNames;
    /** Folders below the input folder that could not be listed, with the system's reason. The
        input folder itself is the caller's to report. */
    std::vector<std::pair<juce::File, juce::String>> unreadableFolders;
    /** `shouldStop` said so: the walk ended early and the lists are incomplete. */
    bool stopped = false;
};

/** `shouldStop` (may be empty) is asked before each entry the walk looks at. */
[[nodiscard]] Found walk (const juce::File& folder, const std::function<bool (const juce::File&)>& keep,
                          const std::function<bool()>& shouldStop);
} // namespace CliFolderWalk
