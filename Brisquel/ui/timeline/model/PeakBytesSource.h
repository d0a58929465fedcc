#pragma once

#include "TimelineData.h"

#include <Brisquel/analysis/model/ChunkDisplayData.h>

namespace bq_ui::timeline
{
/** The peaks of one audio from its display peak bytes, read through their pyramid, so that a
    column costs the same at any zoom. Immutable after construction. */
class PeakBytesSource : public PeakSource
{
public:
    /** `originSample` is the sample (of the source's time axis) of the first byte. */
    PeakBytesSource (std::shared_ptr<const std::vector<uint8_t>> bytes, double sampleRate, juce::int64 originSample = 0);
    /** Peak bytes computed from audio, for sources that have no stored ones. */
    static std::shared_ptr<PeakBytesSource> fromAudio (const float* samples, int count, double sampleRate);

    float peak (double start, double end) const override;

private:
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    ::PeakPyramid pyramid;
    double sampleRate;
    juce::int64 origin;
};
} // namespace bq_ui::timeline
