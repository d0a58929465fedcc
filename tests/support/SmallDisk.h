#pragma once

#include <juce_core/juce_core.h>

namespace qv_test
{
/** A real, tiny file system (tmpfs) mounted on a folder for the object's lifetime: a disk that
    fills up after `kilobytes`. Mounting needs root; where it is refused, isMounted() is false
    and the caller skips. The folder is unmounted and removed afterwards. */
class SmallDisk
{
public:
    SmallDisk (juce::File folder, int kilobytes);
    ~SmallDisk();

    bool isMounted() const noexcept { return mounted; }
    const juce::File& getFolder() const noexcept { return folder; }

private:
    juce::File folder;
    bool mounted = false;
};
} // namespace qv_test
