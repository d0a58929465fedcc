#pragma once

#include <juce_core/juce_core.h>

namespace qv_util
{
/** Copies the folder `source` to `target` whole or not at all: its regular files and real
    folders, all the way down (symbolic links are neither followed nor copied), go into a
    hidden folder beside `target`, which is renamed into place only once every file has been
    copied to its last byte; an earlier folder at `target` is replaced only then. On failure
    (a file that vanished or could not be read, a full disk) `target` is as it was and nothing
    of the copy is left. A file at `target` is never replaced. */
[[nodiscard]] bool copyFolderWhole (const juce::File& source, const juce::File& target);
} // namespace qv_util
