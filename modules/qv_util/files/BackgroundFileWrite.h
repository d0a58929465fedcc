#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace qv_util
{
/** Writes a file as replaceFileWithTemporary does (the bytes reach the disk before the
    temporary takes the target's name, so the target is always whole), its folder made when
    missing, on a thread of the
    process, so that the caller does not wait for a busy disk. Until the file is written,
    readers in this process get its bytes from getPendingFileWrite; other programs see the
    old file, or none. A newer write of the same target replaces one still waiting. A write
    that fails is logged and the target stays as it was. Writes still waiting when the
    process, or the library holding this code, ends are made then. [any thread] */
void writeFileInBackground (const juce::File& target, juce::MemoryBlock bytes);

/** The bytes of the last write of `target` that is not on the disk yet. */
[[nodiscard]] std::optional<juce::MemoryBlock> getPendingFileWrite (const juce::File& target);

/** The targets inside `folder` (any depth) whose writes are not on the disk yet. */
[[nodiscard]] juce::Array<juce::File> getPendingFileWritesIn (const juce::File& folder);

/** For a caller that writes `target` itself next: drops a write of it that still waits and
    waits for one being made, so that no older bytes land after the caller's. */
void cancelFileWriteInBackground (const juce::File& target);

/** Waits until every write asked for so far is on the disk (or has failed). */
void finishFileWritesInBackground();
} // namespace qv_util
