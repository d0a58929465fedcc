#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace qv_util
{
/** Takes over the freeing of a file's contents, so that removing or replacing the file at its
    path costs the caller no more than a name: the file gets a second name in the removal
    folder (a hard link), which a thread of the process deletes. The file system frees a long
    recording's blocks only with its last name, and that takes it a while.

    Call it before deleting the file or moving another file onto its path. A file it cannot
    link is left as it is (its caller's removal then frees it at once). [any thread] */
void freeContentsInBackground (const juce::File& file);

/** Removes a file or a folder with everything in it without waiting for it: it leaves its
    path at once (moved into the removal folder) and is deleted on that thread. What cannot be
    moved there is deleted here. [any thread] */
void removeInBackground (const juce::File& fileOrFolder);

/** Lets go of something that holds the file open (a reader, a stream): on the removal thread
    when the file's path is gone by then, else here. The last close of a removed file frees
    its blocks, which for a long recording takes a second or more; a thread that a host or a
    user waits for must not be the one to pay it. [any thread] */
void releaseAfterRemoval (const juce::File& file, std::shared_ptr<void> holder);

/** The hidden folder in the product's temporary folder whose contents are being deleted.
    Names still waiting there when the process, or the library holding this code, ends are
    deleted then. */
[[nodiscard]] juce::File getRemovalFolder();
} // namespace qv_util
