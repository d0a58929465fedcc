#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace batch
{
using FilePredicate = std::function<bool (const juce::File&)>;

/** Expands the paths a user chose or dropped (files and folders) into the audio files to add
    to a batch.

    Only absolute (POSIX) paths count; others are ignored. Folders are walked at every depth,
    following symbolic links but not into cycles. A file is added unless it is hidden, `accept`
    (when set) rejects it, it is among `alreadyListed`, or it was found before. File identity
    follows the file system: on Linux "Take.wav" and "take.wav" are two files.
    The result is sorted by full path in natural order (numbers by value, letters without
    regard to case), equal paths keeping their order.
    [message thread or any; touches only the file system] */
juce::Array<juce::File> collectInputFiles (const juce::StringArray& paths,
                                           const FilePredicate& accept,
                                           const juce::Array<juce::File>& alreadyListed);
} // namespace batch
