#pragma once

#include <juce_core/juce_core.h>

namespace qv_test
{
/** The whole content of a file (empty when it cannot be read). */
juce::MemoryBlock bytesOf (const juce::File& file);

/** Makes `file` hold the first `count` of the bytes (all of them by default): a file cut off.
    The file, or an empty one when it could not be written. */
juce::File writeBytes (const juce::File& file, const juce::MemoryBlock& bytes, size_t count = ~size_t (0));

/** Every path below the folder relative to it (only its own children unless `recursive`),
    links not followed, sorted and joined with "|": shows leftovers such as temporary files. */
juce::String namesBelow (const juce::File& folder, bool recursive = true);

/** While it lives, the calling thread's file accesses are checked as the unprivileged user
    "nobody" when the process runs as root (the file-system user and group ids are changed
    for this thread only), so that a folder or file with its permissions taken away really
    cannot be read. For any other user the permissions count anyway and nothing changes. */
class ScopedUnprivilegedFileAccess
{
public:
    ScopedUnprivilegedFileAccess();
    ~ScopedUnprivilegedFileAccess();

    ScopedUnprivilegedFileAccess (const ScopedUnprivilegedFileAccess&) = delete;
    ScopedUnprivilegedFileAccess& operator= (const ScopedUnprivilegedFileAccess&) = delete;

private:
    bool changed = false;
};
} // namespace qv_test
