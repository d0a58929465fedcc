#pragma once

#include <juce_core/juce_core.h>

namespace qv_util
{
/** Takes over the freeing of a file's contents, so that removing or replacing the file at its
    path costs the caller no more than a name: the file gets a second name in a hidden folder
    beside it (a hard link), which a thread of the process deletes. The file system frees a
    long recording's blocks only with its last name, and that takes it a while.

    Call it before deleting the file or moving another file onto its path. A file it cannot
    link is left as it is (its caller's removal then frees it at once). Names still waiting
    when the process, or the library holding this code, ends are deleted then. [any thread] */
void freeContentsInBackground (const juce::File& file);

/** The hidden folder of a file's second name: ".removing" beside it. */
[[nodiscard]] juce::File getRemovalFolderFor (const juce::File& file);
} // namespace qv_util
