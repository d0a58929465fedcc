#pragma once

#include <juce_core/juce_core.h>

namespace qv_ara
{
/** What the layer accepts of an audio source's properties as the host reports them. Anything
    outside is refused before a reader or a buffer is made for it. */
struct HostAudioLimits
{
    static constexpr int maxChannels = 64;
    static constexpr double minSampleRate = 1000.0;
    static constexpr double maxSampleRate = 1536000.0;
    // A day at the highest rate; far beyond any recording a host hands over.
    static constexpr juce::int64 maxSampleCount = (juce::int64) (maxSampleRate * 60.0 * 60.0 * 24.0);

    [[nodiscard]] static bool areUsable (int channels, double sampleRate, juce::int64 sampleCount) noexcept
    {
        return channels >= 1 && channels <= maxChannels
               && std::isfinite (sampleRate) && sampleRate >= minSampleRate && sampleRate <= maxSampleRate
               && sampleCount >= 0 && sampleCount <= maxSampleCount;
    }
};
} // namespace qv_ara
