#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace qv_dsp
{
/** Brings a processed signal back to the level of a reference (the unprocessed input,
    optionally delayed), per channel, through a multiplicative gain glide.

    prepare allocates (the reference delay line holds up to 820000 samples per channel);
    copyToReference, the process calls and reset never allocate or lock. [audio thread]
*/
class GainMatchProcessor
{
public:
    GainMatchProcessor();
    virtual ~GainMatchProcessor() = default;

    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears the reference delay and both envelopes; glides and reference buffer stay. */
    void reset() noexcept;

    void setGlideTimeMs (int ms) noexcept;
    void setReferenceDelay (int samples) noexcept;
    void setReleaseTime (float ms) noexcept;
    void setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType type) noexcept;
    void setReferenceGateDb (float db) noexcept { referenceGateDb = db; }

    /** The first min(reference channels, block channels) channels of the block. */
    void copyToReference (const juce::dsp::AudioBlock<const float>& block) noexcept;
    /** In place, against the reference buffer; aims 30 % above the reference level. */
    void process (const juce::dsp::AudioBlock<float>& processed) noexcept;
    /** In place on processed, against the given reference, gated at the reference gate. */
    void process (const juce::dsp::AudioBlock<const float>& reference, const juce::dsp::AudioBlock<float>& processed) noexcept;

    [[nodiscard]] float getLastGainDb() const noexcept { return lastGainDb; }
    [[nodiscard]] float getCurrentGain (int channel) const noexcept;
    [[nodiscard]] float getTargetGain (int channel) const noexcept;
    [[nodiscard]] juce::AudioBuffer<float>& getReferenceBuffer() noexcept { return referenceBuffer; }

private:
    struct Glide
    {
        float value = 1.0f, target = 1.0f;
        int remaining = 0;
        float factor = 1.0f;
        int steps = 0;

        void restart (int numSteps) noexcept;
        void setTarget (float newTarget) noexcept;
        float next() noexcept;
    };

    void recomputeGlides() noexcept;
    [[nodiscard]] int glideSteps() const noexcept;

    std::vector<Glide> glides;
    juce::AudioBuffer<float> referenceBuffer;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> referenceDelay { 820000 };
    juce::dsp::BallisticsFilter<float> referenceEnvelope, processedEnvelope;

    double sampleRate = 0.0;
    int glideTimeMs = 500;
    float lastGainDb = 0.0f;
    float referenceGateDb = -60.0f;
    bool unityBelowGate = false;
    bool matching = true;
};
} // namespace qv_dsp
