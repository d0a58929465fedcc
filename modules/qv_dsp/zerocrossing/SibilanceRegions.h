#pragma once

#include <qv_sedtools/lanes/LabelLane.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>

namespace qv_dsp
{
/** Zero-crossing rate of channel 0 over [startSample, startSample + numSamples): a full
    crossing counts 1, a step to or from exactly 0 a half, divided by numSamples. */
double zeroCrossingRate (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

/** Stretches of a source whose zero-crossing rate is high (scanned in blocks of 256), and
    narrowing steps that each return a new object: merge and drop short regions, cut out
    ranges, keep regions whose high band dominates, keep loud enough regions.

    T is the sample-position type (int, unsigned int or juce::int64). The source is not owned;
    the scan and the steps that read audio move its read position and prepare it, so nobody
    else may use it meanwhile. Offline; allocates.
*/
template <typename T>
class SibilanceRegions
{
public:
    using Range = juce::Range<T>;

    static constexpr int blockSize = 256;

    /** A null source gives no regions. A region still open when the source ends reaches to
        its end. */
    SibilanceRegions (juce::PositionableAudioSource* source, double sampleRate, double minZeroCrossingRate);

    [[nodiscard]] SibilanceRegions withMergedGaps (float minLengthMs, float maxGapMs) const;
    [[nodiscard]] SibilanceRegions withoutRanges (const juce::Array<Range>& ranges) const;
    [[nodiscard]] SibilanceRegions withFrequencyFocus (float crossoverHz, float minHighToLowRatio) const;
    [[nodiscard]] SibilanceRegions withMinLoudness (float minDb) const;

    /** Once per region in order, with that region's audio (1 channel), alive for the call. */
    void forEachRegion (const std::function<void (Range, juce::AudioBuffer<float>&)>& callback) const;

    /** A lane "Sibilance": endLabel from 0 s, startLabel at each region's start, endLabel at
        its end (labels within 1 ms of another are merged by the lane). */
    [[nodiscard]] std::shared_ptr<qv_sedtools::LabelLane> toLabelLane (const juce::String& startLabel, const juce::String& endLabel) const;

    [[nodiscard]] juce::Array<Range> getRegions() const { return regions; }
    [[nodiscard]] double getSampleRate() const noexcept { return sampleRate; }

private:
    SibilanceRegions (juce::PositionableAudioSource* source, double sampleRate, juce::Array<Range> regions);

    juce::PositionableAudioSource* source = nullptr;
    double sampleRate = 0.0;
    juce::Array<Range> regions;
};

extern template class SibilanceRegions<int>;
extern template class SibilanceRegions<unsigned int>;
extern template class SibilanceRegions<juce::int64>;
} // namespace qv_dsp
