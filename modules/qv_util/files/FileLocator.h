#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace qv_util
{
/** Finds a folder by name below a root, depth first, on a thread of its own.

    Searches once: construct, assign onResult, startThread(), then destroy. The name is
    compared case-sensitively with whole file names; files never match. Destroying a
    running locator stops the search between two folders and waits at most 2000 ms.
    onResult is called on the message thread with copies of its own, so it stays valid
    after the locator is gone; the owner's callback must guard the owner's lifetime.
*/
class FileLocator : public juce::Thread
{
public:
    FileLocator (const juce::File& root, const juce::String& wantedName);
    ~FileLocator() override;

    /** Set before startThread(); may stay empty. [message thread] */
    std::function<void (std::optional<juce::File>)> onResult;

    int getNumFoldersScanned() const noexcept { return foldersScanned.load(); }
    bool isFinished() const noexcept { return finished.load(); }

    /** The folder found; empty when nothing was found or the search has not ended. */
    std::optional<juce::File> getResult() const;

    void run() override;

private:
    std::optional<juce::File> search (const juce::File& folder);

    const juce::File root;
    const juce::String wantedName;
    std::atomic<int> foldersScanned { 0 };
    std::atomic<bool> finished { false };
    std::atomic<bool> found { false };
    juce::String resultPath; // written before `finished` is set, read only after it
    std::set<std::string> visited; // search thread only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileLocator)
};
} // namespace qv_util
