#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string_view>

namespace qv_util
{
/** A path as the file system hands it over (bytes from a folder listing), as a juce::File,
    or nothing when the bytes are not valid UTF-8: a juce::File made from such bytes names
    another file than the one listed (JUCE's reader steps over broken sequences), and any
    name built from it may hold bytes of the heap. */
std::optional<juce::File> fileFromNativePath (std::string_view bytes);

/** The path for messages and lists: every broken byte shown as U+FFFD. What it names is not
    the listed file; it is never opened, read or written. */
juce::File shownFileForNativePath (std::string_view bytes);

/** The file `relative` names below `folder`, taken literally. JUCE's getChildFile (and so
    getSiblingFile and withFileExtension) takes a name that starts with '~' for a path from a
    home folder: a listed file "~take.wav" would send its output out of the folder. `relative`
    holds no ".." (names from a listing never do). */
juce::File literalChildFile (const juce::File& folder, const juce::String& relative);

/** literalChildFile of the file's folder. */
juce::File literalSiblingFile (const juce::File& file, const juce::String& name);

/** Whether `file` is such a shown path: it holds U+FFFD and nothing of that name exists.
    A file whose real name holds U+FFFD exists, and is no such path. */
bool isShownForBrokenName (const juce::File& file);
} // namespace qv_util
