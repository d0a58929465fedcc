#pragma once

#include "../dynamics/GainMatchProcessor.h"

#include <array>

namespace qv_dsp
{
/** The orthonormal 16-point Hadamard mix (H16 / 4) across the buffer's first 16 channels,
    sample by sample; its own inverse. */
void hadamard16 (juce::AudioBuffer<float>& buffer) noexcept;
void hadamard16 (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
/** Limits every sample to [-1, 1]. */
void clipBlock (juce::dsp::AudioBlock<float>& block) noexcept;
/** n itself when it has no divisor in 2 .. n / 2; otherwise the nearest such number, the
    larger one first at equal distance. */
int nearestPrime (int n) noexcept;

/** Smears a signal in time: the mono mix is spread over sixteen channels, passed four times
    through sixteen delay lines (prime lengths) each followed by a Hadamard mix, folded back
    to the block's channels, matched to the input's level and clipped to [-1, 1].

    prepare allocates; process and reset never allocate or lock. [audio thread]
*/
class Diffuser
{
public:
    static constexpr int numLines = 16;
    static constexpr int numStages = 4;
    static constexpr int maximumDelay = 8192;

    class Stage
    {
    public:
        Stage();
        void prepare (const juce::dsp::ProcessSpec& spec);
        void reset() noexcept;
        void setDelay (int line, int samples) noexcept;
        [[nodiscard]] int getMinimumDelay() const noexcept;
        [[nodiscard]] int getMaximumDelay() const noexcept;
        void process (juce::AudioBuffer<float>& internal, int numSamples) noexcept;

    private:
        std::array<juce::dsp::DelayLine<float>, numLines> lines;
    };

    Diffuser() = default;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void process (juce::dsp::AudioBlock<float>& block) noexcept;
    void reset() noexcept;
    [[nodiscard]] int getLatencySamples() const noexcept;
    /** The 64 delays along the range (delay k at k / 64), each the nearest prime; line j of
        stage s takes delay 16 s + j. Delays beyond maximumDelay are limited to it. */
    void setDelayRange (juce::NormalisableRange<float> range) noexcept;

    [[nodiscard]] Stage& getStage (int index) noexcept { return stages[(size_t) index]; }
    [[nodiscard]] GainMatchProcessor& getGainMatcher() noexcept { return gainMatcher; }

private:
    juce::AudioBuffer<float> internal;
    GainMatchProcessor gainMatcher;
    std::array<Stage, numStages> stages;
    double sampleRate = 44100.0;
};
} // namespace qv_dsp
