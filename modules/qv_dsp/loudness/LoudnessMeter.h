#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace qv_dsp
{
/** ITU-R BS.1770 / EBU R128 loudness meter: K-weighting, 400 ms momentary and 3 s short-term
    windows in 100 ms steps, gated integrated loudness and loudness range. Every window is a
    sum of the K-weighted energies of whole 100 ms steps, so a sample is weighed and squared
    once however many windows hold it; the figures equal libebur128's within rounding.

    "No value" reads -300 LUFS, so a fresh meter gives -300 for every loudness figure, a
    range of 0 and a duration of 0. prepare allocates; processing does not allocate except
    for the gating history the measures need. [one thread at a time]
*/
class LoudnessMeter
{
public:
    static constexpr float noValue = -300.0f;

    LoudnessMeter();
    ~LoudnessMeter();

    void reset();
    void prepare (double sampleRate, int numChannels, int maxBlockSize, int requestsPerSecond);
    /** Kept for callers that switch it; the measures here never freeze. */
    void setFreezeLoudnessRangeOnSilence (bool shouldFreeze) noexcept { freezeLoudnessRange = shouldFreeze; }

    void processBlock (const juce::AudioBuffer<float>& buffer);
    void processBlock (const float* const* channels, int numChannels, int numSamples);
    /** The whole buffer in pieces of five of the meter's 100 ms steps, calling `between` (may
        be empty) before each: the figures are those of one call, and a caller can stop a long
        measurement between pieces (by throwing from `between`). */
    void processBlockInPieces (const juce::AudioBuffer<float>& buffer, const std::function<void()>& between);

    /** With a gain: the figure of the same input with every sample multiplied by it, read
        from the energies measured (equal to measuring the scaled input within rounding). */
    [[nodiscard]] float getIntegratedLoudness (double gain = 1.0) const;
    [[nodiscard]] float getMaximumMomentaryLoudness() const noexcept;
    [[nodiscard]] float getMaximumShortTermLoudness (double gain = 1.0) const noexcept;
    [[nodiscard]] float getLoudnessRangeStart() const;
    [[nodiscard]] float getLoudnessRangeEnd() const;
    [[nodiscard]] juce::int64 getNumCompletedSteps() const noexcept;
    /** Per channel, unweighted: 10 log10 (K-weighted mean square of the last 400 ms) - 0.691,
        -300 when silent. */
    [[nodiscard]] std::vector<float> getChannelMomentaryLoudness() const;

    [[nodiscard]] double getSampleRate() const noexcept;
    [[nodiscard]] int getNumChannels() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> pimpl;
    bool freezeLoudnessRange = false;

    JUCE_DECLARE_NON_COPYABLE (LoudnessMeter)
};
} // namespace qv_dsp
