#pragma once

#include <juce_core/juce_core.h>

/** Folder walks that never pass through a symbolic link. The product's upkeep deletes what
    it finds in its own folders; a link put in place of one of them, or inside one, would
    otherwise lead it to delete the files of whatever folder the link names. */
namespace qv_util::folders
{
/** True when `path` is `root` or lies below it by name, and nothing on the way below `root`,
    `path` included, is a symbolic link. `root` itself may be one: a user who keeps the
    product's folders on another disk links them there. */
[[nodiscard]] bool isReachedWithoutLinks (const juce::File& path, const juce::File& root);

/** True when the upkeep may delete inside `folder`: it is a folder in the application-data
    folder, reached without a link. Otherwise a warning in the name of `tidier` (its class and
    method) says that it is left alone. */
[[nodiscard]] bool mayTidy (const juce::File& folder, const juce::String& tidier);

enum class EntryKind
{
    files,  ///< regular files
    folders ///< real folders
};

/** The entries of that kind directly inside `folder` whose names match `pattern`, hidden
    ones included. Symbolic links are neither listed nor followed, and neither are FIFOs,
    sockets or devices. */
[[nodiscard]] juce::Array<juce::File> findEntriesWithoutLinks (const juce::File& folder, EntryKind kind,
                                                               const juce::String& pattern = "*");

/** The regular files matching `pattern` at any depth below `folder`, found through real
    folders only. */
[[nodiscard]] juce::Array<juce::File> findFilesBelowWithoutLinks (const juce::File& folder, const juce::String& pattern = "*");
} // namespace qv_util::folders
