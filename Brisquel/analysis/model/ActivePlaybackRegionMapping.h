#pragma once

#include <Brisquel/processor/ModelTypes.h>

/** The file sample that a timeline sample of the region plays:
    file start + trunc ((timeline - range start) x (fileRate / treeRate) / stretch).
    A stretch of 0 or less, or a tree rate of 0 or less, gives the region's file start. */
[[nodiscard]] juce::int64 toFilePosition (const ActivePlaybackRegion& region, juce::int64 timelineSample,
                                          double fileSampleRate, double treeSampleRate) noexcept;
