#pragma once

#include <juce_core/juce_core.h>

/** Takes the audio files of a message that will not be handled off the hand-off folder: the
    payload is read by its type's reader, which loads and deletes each file it names (inside
    the hand-off folder only), and the message is let go. A payload of a type nobody reads
    names no files that could be trusted and is left as it is. */
void removeHandOffFilesOf (const juce::MemoryBlock& payload);
