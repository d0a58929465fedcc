#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace batch
{
using FilePredicate = std::function<bool (const juce::File&)>;

/** How far a walk through dropped or chosen folders may go. A folder tree of millions of
    files, or one made endless by links, must not keep the walk going without end. */
struct CollectLimits
{
    int maxFiles = 10000; // files added to the result; the walk ends at this many
    int maxDepth = 32;    // folder levels below a given folder that are still searched
    /** When set and true, the walk ends early with what it found so far (another thread
        may set it). */
    const std::atomic<bool>* cancelled = nullptr;
};

/** Expands the paths a user chose or dropped (files and folders) into the audio files to add
    to a batch.

    Only absolute (POSIX) paths count; others are ignored. Folders are walked down to
    `limits.maxDepth` levels. A linked folder is followed unless it leads back to the folder
    holding the link or one above it; every folder is searched once however many links lead
    to it, so link loops end. Hidden folders met on the way are not searched (a hidden folder
    given itself is). A file is added unless it is hidden, `accept` (when set)
    rejects it, it is among `alreadyListed`, or it was found before. File identity follows
    the file system: on Linux "Take.wav" and "take.wav" are two files. The walk ends at
    `limits.maxFiles` files or when `limits.cancelled` is set. Only regular files are added
    (a named pipe would hold its reader for ever). A file whose path is not valid UTF-8 is
    added in its shown form (qv_util::shownFileForNativePath), which the runner refuses by
    name; no name is ever built from its bytes.
    The result is sorted by full path in natural order (numbers by value, letters without
    regard to case), equal paths keeping their order.
    [any thread; touches only the file system, so a large folder belongs off the message thread] */
juce::Array<juce::File> collectInputFiles (const juce::StringArray& paths, const FilePredicate& accept,
                                           const juce::Array<juce::File>& alreadyListed, const CollectLimits& limits = {});
} // namespace batch
