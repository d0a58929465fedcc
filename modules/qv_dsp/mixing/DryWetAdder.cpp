/*
 * Glides a dry and a wet gain towards targets chosen by mode, then sums the scaled wet block into
 * the dry one. setMix only moves the targets; the gains travel there during process.
 */
#include "DryWetAdder.h"

#include <cmath>

namespace qv_dsp
{
namespace
{
    float dbToGain (float db) noexcept
    {
        return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
    }
} // namespace

void DryWetAdder::prepare (const juce::dsp::ProcessSpec& spec)
{
    // 2205 steps at 44100 Hz. The resets also snap each gain to its present target, ending a
    // running glide.
    const auto steps = (int) std::floor (0.05 * spec.sampleRate);
    dryGain.reset (steps);
    wetGain.reset (steps);
}

void DryWetAdder::setMix (int mode, float mix, float wetGainDb, float wetOnlyGainDb) noexcept
{
    switch (mode)
    {
        case 0:
            mix = juce::jlimit (0.0f, 1.0f, mix); // outside 0 .. 1 the square roots are NaN
            // The squares of the two gains sum to 1: mix 0.25 gives dry 0.866 and wet 0.5.
            dryGain.setTargetValue (std::sqrt (1.0f - mix));
            wetGain.setTargetValue (std::sqrt (mix));
            break;
        case 1:
            dryGain.setTargetValue (1.0f);
            wetGain.setTargetValue (dbToGain (wetGainDb));
            break;
        case 2:
            dryGain.setTargetValue (0.0f);
            wetGain.setTargetValue (dbToGain (wetOnlyGainDb));
            break;
        default:
            dryGain.setTargetValue (0.0f);
            wetGain.setTargetValue (0.0f);
            break;
    }
}

void DryWetAdder::process (juce::dsp::AudioBlock<float>& dry, juce::dsp::AudioBlock<float>& wet) noexcept
{
    // Both blocks are scaled at full length, so each glide advances by its own block's sample
    // count.
    dry.multiplyBy (dryGain);
    wet.multiplyBy (wetGain);

    const auto n = juce::jmin (dry.getNumSamples(), wet.getNumSamples());
    const auto channels = juce::jmin (dry.getNumChannels(), wet.getNumChannels());
    dry.getSubsetChannelBlock (0, channels).getSubBlock (0, n).add (wet.getSubsetChannelBlock (0, channels).getSubBlock (0, n));
}
} // namespace qv_dsp
