#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace qv_dsp
{
/** Levels a signal towards a target level: a peak envelope (1 ms / 100 ms) sets, per sample,
    the gain that would bring it to the target, and a 2 s linear glide follows it. Passages
    below -60 dB leave the gain gliding towards its last target.

    prepare allocates; process never allocates or locks. [audio thread]
*/
class GainRider
{
public:
    GainRider();
    virtual ~GainRider() = default;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    void setTargetLevelDb (float db) noexcept { targetLevelDb = db; }
    [[nodiscard]] float getTargetLevelDb() const noexcept { return targetLevelDb; }
    [[nodiscard]] float getLastGainDb() const noexcept { return lastGainDb; }
    [[nodiscard]] float getCurrentGain (int channel) const noexcept;

private:
    float targetLevelDb = -30.0f;
    float lastGainDb = 0.0f;
    juce::dsp::BallisticsFilter<float> envelope;

    struct Smoother
    {
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain { 0.0f };
        double sampleRate = 0.0;
        double glideSeconds = 2.0;
    };
    std::vector<Smoother> smoothers;
};
} // namespace qv_dsp
