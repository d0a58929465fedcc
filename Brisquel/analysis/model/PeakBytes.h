#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** Peak bytes of a chunk's audio (one byte per 32 samples, 0 silence, 1 to 255 from -100 dB
    to +6 dB) and the pyramid of coarser peaks over them; plain values the timeline reads too. */
inline constexpr int samplesPerPeakByte = 32;

uint8_t gainToPeakByte (float peak);
float peakByteToGain (uint8_t byte);

/** Halved levels over a base of peak bytes, which the holder keeps alive. */
class PeakPyramid
{
public:
    explicit PeakPyramid (const std::vector<uint8_t>& base);

    /** The peak gain over `span` (samples), `origin` being the sample of the base's first
        byte; read from the coarsest level that still has 8 bytes in the span. */
    float getPeakGain (juce::int64 origin, const juce::Range<double>& span) const;

    const std::vector<std::vector<uint8_t>>& getLevels() const noexcept { return levels; }

private:
    const std::vector<uint8_t>* base;
    std::vector<std::vector<uint8_t>> levels;
};
