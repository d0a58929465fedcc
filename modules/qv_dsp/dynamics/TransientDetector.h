#pragma once

#include <juce_dsp/juce_dsp.h>

namespace qv_dsp
{
/** Transient strength of a band-limited signal: how many dB a fast envelope of its 2 ms peak
    staircase stands above a slow one (0 while the fast level is at or below -20 dB).

    prepare allocates; the process calls never allocate or lock. [audio thread]
*/
class TransientDetector
{
public:
    TransientDetector();
    virtual ~TransientDetector() = default;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    void setReleaseTime (float ms) noexcept;
    void setFastAttackTime (float ms) noexcept;
    void setSlowAttackTime (float ms) noexcept;
    [[nodiscard]] double getFastAttackTimeMs() const noexcept { return fastAttackMs; }
    [[nodiscard]] unsigned int getSegmentLength() const noexcept { return segmentLength; }

    /** Channel 0 becomes the transient strength in dB; other channels keep the peak staircase. */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;
    /** The same after flushing denormals from both envelopes. */
    void processFlushingDenormals (const juce::dsp::AudioBlock<float>& block) noexcept;
    /** Mixes the block's channels into the work buffer (their average), then processes that;
        the result views the work buffer. */
    juce::dsp::AudioBlock<float> processMixed (const juce::dsp::AudioBlock<const float>& input) noexcept;

    void flushDenormals() noexcept;

    /** The owner's work buffer (1 channel x the maximum block size after prepare). */
    juce::AudioBuffer<float> buffer;

private:
    unsigned int segmentLength = 1;
    double fastAttackMs = 0.0;
    juce::dsp::BallisticsFilter<float> fast, slow;
};
} // namespace qv_dsp
