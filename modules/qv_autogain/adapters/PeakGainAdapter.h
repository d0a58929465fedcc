#pragma once

#include "GainAdapterBase.h"

namespace qv_autogain
{
/** Ramps the gain so that the target block's peak envelope follows the reference block's,
    and caps it so that gain times the reference peak stays at 1 (reached within 50 ms).
    Reference samples below -90 dB keep the current target. An empty target block leaves
    the gain as it is. */
class PeakGainAdapter : public GainAdapterBase
{
public:
    PeakGainAdapter();

    void process (const juce::dsp::AudioBlock<float>& block, bool skipApply) override;
    void setRampTime (double seconds) override { rampSeconds = seconds; }
    float getCurrentGain() override { return gain.getCurrentValue(); }
    void prepareAdapter (const juce::dsp::ProcessSpec& spec) override;

    void setReleaseTime (double seconds);
    void applyReleaseTime();
    void reset();

    [[nodiscard]] float getTargetGain() const noexcept { return gain.getTargetValue(); }
    [[nodiscard]] float getPeak() const noexcept { return peak; }

    /** Mean over the block of the reference envelope's dB minus the block envelope's dB. */
    float measureLevelDifference (const juce::dsp::AudioBlock<const float>& referenceView, const juce::dsp::AudioBlock<float>& block);

private:
    void restartRamp (double seconds);

    float peak = 0.0f;
    float silenceThreshold = 3.1622776e-5f; // -90 dB
    double rampSeconds = 2.0;
    double releaseSeconds = 10.0;
    double sampleRate = 0.0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain { 1.0f };
    juce::dsp::BallisticsFilter<float> blockFollower, referenceFollower;
};
} // namespace qv_autogain
