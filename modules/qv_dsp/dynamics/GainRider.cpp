/*
 * Feeds each channel's samples through a peak envelope and multiplies them by a smoothed gain
 * derived from it, measuring each sample before the gain touches it. The gain starts at 0, so a
 * channel stays silent until its level first exceeds -60 dB and then fades in. prepare must create
 * the smoothers first; channels without one pass unchanged.
 */
#include "GainRider.h"

#include <cmath>

namespace qv_dsp
{
GainRider::GainRider()
{
    envelope.setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType::peak);
    envelope.setAttackTime (1.0f);
    envelope.setReleaseTime (100.0f);
}

void GainRider::prepare (const juce::dsp::ProcessSpec& spec)
{
    envelope.prepare (spec);
    if (smoothers.size() == (size_t) spec.numChannels)
        return;

    smoothers.assign ((size_t) spec.numChannels, Smoother {});
    for (auto& s : smoothers)
    {
        s.sampleRate = spec.sampleRate;
        s.gain.reset ((int) std::floor (s.glideSeconds * s.sampleRate));
    }
}

float GainRider::getCurrentGain (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, (int) smoothers.size()) ? smoothers[(size_t) channel].gain.getCurrentValue() : 0.0f;
}

void GainRider::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto channels = juce::jmin (block.getNumChannels(), smoothers.size());
    for (size_t ch = 0; ch < channels; ++ch)
    {
        auto& smoother = smoothers[ch].gain;
        auto* x = block.getChannelPointer (ch);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const float e = envelope.processSample ((int) ch, x[i]);
            if (e > 0.0f)
            {
                const float level = juce::jmax (-100.0f, 20.0f * std::log10 (e));
                if (level > -60.0f)
                {
                    const float gainDb = targetLevelDb - level;
                    lastGainDb = gainDb;
                    // Each changed target starts a new full-length ramp from the present gain.
                    // With a target level of -30 dB and a measured -12 dB, the gain is -18 dB,
                    // about 0.126.
                    smoother.setTargetValue (gainDb <= -100.0f ? 0.0f : std::pow (10.0f, gainDb / 20.0f));
                }
            }
            x[i] *= smoother.getNextValue();
        }
    }
}
} // namespace qv_dsp
