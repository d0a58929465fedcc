#pragma once

#include "../files/OpenedFile.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace qv_util
{
/** Spans of a file's audio lost to damage, in frames: its readers read silence in their place,
    so that what follows keeps its time. */
using DamagedSpans = std::vector<juce::Range<juce::int64>>;

/** Notes the spans a reader of the file found, with the file's sample rate, for as long as the
    process runs (the last 64 files). [any thread] */
void noteDamagedSpans (const OpenedFile::Identity& file, const DamagedSpans& spans, double sampleRate);

/** "is damaged between 5.03 s and 5.12 s (read as silence)", the spans the readers of the
    file as it is on disk found so far (the first three, and how many more); empty when none. */
[[nodiscard]] juce::String describeDamage (const OpenedFile& file);
[[nodiscard]] juce::String describeDamage (const juce::File& file);

/** Adds `span` to `spans` (kept in order, touching spans joined), as long as there is room
    for it without allocating: `spans` has its capacity reserved. Never allocates. */
void addDamagedSpan (DamagedSpans& spans, juce::Range<juce::int64> span) noexcept;
} // namespace qv_util
