/*
 * Answers peak queries in seconds from stored peak bytes, which can also be computed from raw mono
 * audio.
 */
#include "PeakBytesSource.h"

namespace bq_ui::timeline
{
// The bytes must not be null, since the pyramid is built from them at once.
PeakBytesSource::PeakBytesSource (std::shared_ptr<const std::vector<uint8_t>> peakBytes, double rate, juce::int64 originSample)
    : bytes (std::move (peakBytes)),
      pyramid (*bytes),
      sampleRate (rate),
      origin (originSample)
{
}

std::shared_ptr<PeakBytesSource> PeakBytesSource::fromAudio (const float* samples, int count, double rate)
{
    juce::AudioBuffer<float> buffer (1, count);
    buffer.copyFrom (0, 0, samples, count);
    return std::make_shared<PeakBytesSource> (std::make_shared<const std::vector<uint8_t>> (computePeakBytes (buffer)), rate);
}

float PeakBytesSource::peak (double start, double end) const
{
    // Written as negated comparisons so that NaN also yields 0.
    if (! (sampleRate > 0.0) || bytes->empty() || ! (end > start))
        return 0.0f;
    return pyramid.getPeakGain (origin, { start * sampleRate, end * sampleRate });
}
} // namespace bq_ui::timeline
