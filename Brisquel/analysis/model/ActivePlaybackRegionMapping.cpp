/*
 * Converts one timeline sample to a file sample from its arguments alone.
 */
#include "ActivePlaybackRegionMapping.h"

juce::int64 toFilePosition (const ActivePlaybackRegion& region, juce::int64 timelineSample,
                            double fileSampleRate, double treeSampleRate) noexcept
{
    if (treeSampleRate <= 0.0 || region.timeRatio <= 0.0)
        return region.analysableStartSample;

    const auto offset = static_cast<double> (timelineSample - region.timelineStartSample);
    // An offset of 1000 at twice the tree rate and stretch 4 advances 500 file samples.
    return region.analysableStartSample
         + static_cast<juce::int64> (offset * (fileSampleRate / treeSampleRate) / region.timeRatio);
}
