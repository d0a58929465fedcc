#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qv_dsp
{
/** A one-pole level follower with separate attack (rising) and release (falling)
    coefficients. Never allocates. */
class EnvelopeFollower
{
public:
    /** Stores the rate for later time setters; the coefficients stay. */
    void prepare (double sampleRate) noexcept { rate = sampleRate; }
    void reset() noexcept { state = 0.0f; }

    void setAttackTime (float ms) noexcept { attack = coefficientFor (ms, rate); }
    void setReleaseTime (float ms) noexcept { release = coefficientFor (ms, rate); }

    float processSample (float x) noexcept;
    /** Channel 0 of output follows channel 0 of input; further output channels copy it. */
    void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output) noexcept;

    /** 1 - exp(-1 / (ms * 0.001 * rate)), the product rounded to float. */
    [[nodiscard]] static float coefficientFor (float ms, double sampleRate) noexcept;

    [[nodiscard]] float getAttackCoefficient() const noexcept { return attack; }
    [[nodiscard]] float getReleaseCoefficient() const noexcept { return release; }
    [[nodiscard]] float getState() const noexcept { return state; }
    [[nodiscard]] double getSampleRate() const noexcept { return rate; }

private:
    double rate = 44100.0;
    float attack = 0.0f;
    float release = 0.0f;
    float state = 0.0f;
};
} // namespace qv_dsp
