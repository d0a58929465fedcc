/*
 * Takes the mean dB difference between the envelopes of the stored reference and the incoming
 * block, turns it into a linear gain target and ramps the block towards it. When that gain would
 * lift the reference peak above 1, a lower target replaces it. The followers and the gain persist
 * between calls, so a result depends on earlier blocks. prepare must run first, and setReference
 * before each process.
 */
#include "PeakGainAdapter.h"

#include <cmath>

namespace qv_autogain
{
namespace
{
    float decibels (float v) { return v > 0.0f ? juce::jmax (20.0f * std::log10 (v), -100.0f) : -100.0f; }
} // namespace

PeakGainAdapter::PeakGainAdapter()
{
    for (auto* follower : { &blockFollower, &referenceFollower })
    {
        // With no attack time the envelope jumps to a higher peak at once; only its fall is
        // smoothed.
        follower->setAttackTime (0.0f);
        follower->setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType::peak);
        follower->reset();
    }
}

void PeakGainAdapter::prepareAdapter (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    blockFollower.prepare (spec);
    referenceFollower.prepare (spec);
    applyReleaseTime();
}

void PeakGainAdapter::setReleaseTime (double seconds)
{
    releaseSeconds = seconds;

    // Before prepare there is no rate; the stored time is then applied by prepareAdapter.
    if (sampleRate > 0.0)
        applyReleaseTime();
}

void PeakGainAdapter::applyReleaseTime()
{
    blockFollower.setReleaseTime ((float) (releaseSeconds * 1000.0));
    referenceFollower.setReleaseTime ((float) (releaseSeconds * 1000.0));
}

void PeakGainAdapter::reset()
{
    blockFollower.reset();
    referenceFollower.reset();
}

void PeakGainAdapter::restartRamp (double seconds)
{
    const auto target = gain.getTargetValue();
    const auto current = gain.getCurrentValue();
    // reset() also jumps to the target; the ramp restarts from where the gain stood.
    gain.reset ((int) std::lround (seconds * sampleRate));
    gain.setCurrentAndTargetValue (current);
    gain.setTargetValue (target);
}

// The block must fit inside the reference, as the block's size bounds both reads.
float PeakGainAdapter::measureLevelDifference (const juce::dsp::AudioBlock<const float>& referenceView, const juce::dsp::AudioBlock<float>& block)
{
    peak = 0.0f;
    float sum = 0.0f;
    const auto channels = block.getNumChannels();
    const auto samples = block.getNumSamples();
    const float targetDb = decibels (gain.getTargetValue());

    for (size_t c = 0; c < channels; ++c)
    {
        const auto* ref = referenceView.getChannelPointer (c);
        const auto* x = block.getChannelPointer (c);

        for (size_t j = 0; j < samples; ++j)
        {
            const float r = std::abs (ref[j]);
            peak = juce::jmax (peak, r);

            if (r < silenceThreshold)
            {
                // A silent reference sample counts as the present target, so a wholly silent
                // reference averages back to the same gain; neither follower advances.
                sum += targetDb;
                continue;
            }

            const float a = referenceFollower.processSample ((int) c, r);
            const float b = blockFollower.processSample ((int) c, std::abs (x[j]));
            sum += decibels (a) - decibels (b);
        }
    }

    return sum / (float) channels / (float) samples;
}

void PeakGainAdapter::process (const juce::dsp::AudioBlock<float>& block, bool skipApply)
{
    // Nothing to measure: averaging over no samples would set a target of 0 and mute
    // every block after this one.
    if (block.getNumChannels() == 0 || block.getNumSamples() == 0)
        return;

    const juce::dsp::AudioBlock<const float> referenceView (reference);
    const float d = measureLevelDifference (referenceView, block);
    const float e = d > -100.0f ? std::pow (10.0f, d * 0.05f) : 0.0f;
    const float f = e * peak;

    if (f > 1.0f)
    {
        // Here the target becomes 1 / peak: e = 4 and peak = 0.5 give f = 2 and a target of 2.
        restartRamp (0.05);
        gain.setTargetValue ((1.0f / f) * e);
    }
    else
    {
        // Until restartRamp has set a ramp length, setTargetValue takes a new target at once, so
        // this order lets a first block start at its measured gain.
        gain.setTargetValue (e);
        restartRamp (rampSeconds);
    }

    if (skipApply)
    {
        gain.skip ((int) block.getNumSamples());
        return;
    }

    if (! gain.isSmoothing())
    {
        block.multiplyBy (gain.getTargetValue());
        return;
    }

    // Samples form the outer loop so that all channels share each gain step.
    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        const float g = gain.getNextValue();

        for (size_t c = 0; c < block.getNumChannels(); ++c)
            block.getChannelPointer (c)[i] *= g;
    }
}
} // namespace qv_autogain
