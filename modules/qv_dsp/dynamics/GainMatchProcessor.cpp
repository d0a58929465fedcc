/*
 * Measures a reference and a processed signal with a pair of RMS envelopes and multiplies the
 * processed one by a gain that glides towards their level ratio. The reference comes either from
 * the internal buffer, filled by copyToReference before each process call and delayed there in
 * place, or straight from the caller. Both process overloads share the envelopes and the
 * per-channel glides, so a call to one influences the next call to the other. Until prepare has
 * created the glides, both leave the signal as it is.
 */
#include "GainMatchProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv_dsp
{
namespace
{
    // A multiplicative glide cannot start from or aim at 0: ln 0 would make the step factor
    // infinite or 0 and the value NaN. Gains below -100 dB glide from / towards this instead.
    constexpr float smallestGlideGain = 1.0e-5f;

    // The absolute limit covers values around 0, where a relative one would shrink to nothing; the
    // relative limit accepts rounding differences between larger values.
    bool approximatelyEqual (float a, float b) noexcept
    {
        const float difference = std::abs (a - b);
        return difference <= std::numeric_limits<float>::min()
            || difference <= std::numeric_limits<float>::epsilon() * juce::jmax (std::abs (a), std::abs (b));
    }

    float levelDb (float envelope) noexcept
    {
        return envelope > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (envelope)) : -100.0f;
    }

    float dbToGain (float db) noexcept
    {
        return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
    }
} // namespace

void GainMatchProcessor::Glide::restart (int numSteps) noexcept
{
    // Kept even when no glide starts, because setTarget reuses this length for later targets.
    steps = numSteps;
    if (approximatelyEqual (target, value))
    {
        remaining = 0;
        return;
    }
    if (numSteps <= 0)
    {
        value = target;
        remaining = 0;
        return;
    }
    const float from = juce::jmax (std::abs (value), smallestGlideGain);
    const float to = juce::jmax (std::abs (target), smallestGlideGain);
    value = std::copysign (from, value == 0.0f ? 1.0f : value);
    remaining = numSteps;
    // The logarithms turn the ratio into equal factors. From 1 to 2 in 4 steps the factor is
    // 2^(1/4), about 1.189, and next returns 1.189, 1.414, 1.682 and 2.
    factor = std::exp ((std::log (to) - std::log (from)) / (float) numSteps);
}

// A new target starts a full-length glide from the present value. While the target moves with
// every sample, each step therefore covers only 1 / steps of the remaining distance in dB, and the
// gain trails the target smoothly instead of arriving after a fixed time.
void GainMatchProcessor::Glide::setTarget (float newTarget) noexcept
{
    if (approximatelyEqual (newTarget, target))
        return;
    target = newTarget;
    restart (steps);
}

float GainMatchProcessor::Glide::next() noexcept
{
    if (remaining <= 0)
        return value = target;
    // The last step assigns the target instead of multiplying, which removes accumulated rounding
    // and lets a glide towards 0 end at exactly 0.
    if (--remaining == 0)
        value = target;
    else
        value *= factor;
    return value;
}

GainMatchProcessor::GainMatchProcessor()
{
    for (auto* envelope : { &referenceEnvelope, &processedEnvelope })
    {
        envelope->setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType::RMS);
        // With no attack time the envelopes follow a rise at once; only their fall is smoothed.
        envelope->setAttackTime (0.0f);
        envelope->setReleaseTime (30.0f);
    }
    referenceDelay.setDelay (0.0f);
}

int GainMatchProcessor::glideSteps() const noexcept
{
    return (int) std::floor (glideTimeMs * 0.001 * sampleRate);
}

void GainMatchProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    referenceEnvelope.prepare (spec);
    processedEnvelope.prepare (spec);
    referenceDelay.prepare (spec);
    referenceBuffer.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize, true, true, true);
    sampleRate = spec.sampleRate;
    // With an unchanged channel count the glides keep their gain and target, so preparing again
    // does not jump back to 1. The sample rate must be stored before the glides are recomputed, as
    // their step count depends on it.
    if (glides.size() != (size_t) spec.numChannels)
        glides.assign ((size_t) spec.numChannels, Glide {});
    recomputeGlides();
}

void GainMatchProcessor::reset() noexcept
{
    referenceDelay.reset();
    referenceEnvelope.reset();
    processedEnvelope.reset();
}

void GainMatchProcessor::recomputeGlides() noexcept
{
    const int k = glideSteps();
    for (auto& glide : glides)
        glide.restart (k);
}

// Glides already under way start again from their present gain and take the whole new time to
// reach their target.
void GainMatchProcessor::setGlideTimeMs (int ms) noexcept
{
    if (ms == glideTimeMs)
        return;
    glideTimeMs = ms;
    recomputeGlides();
}

void GainMatchProcessor::setReferenceDelay (int samples) noexcept
{
    referenceDelay.setDelay ((float) juce::jlimit (0, referenceDelay.getMaximumDelayInSamples(), samples));
}

void GainMatchProcessor::setReleaseTime (float ms) noexcept
{
    referenceEnvelope.setReleaseTime (ms);
    processedEnvelope.setReleaseTime (ms);
}

void GainMatchProcessor::setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType type) noexcept
{
    referenceEnvelope.setLevelCalculationType (type);
    processedEnvelope.setLevelCalculationType (type);
}

float GainMatchProcessor::getCurrentGain (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, (int) glides.size()) ? glides[(size_t) channel].value : 1.0f;
}

float GainMatchProcessor::getTargetGain (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, (int) glides.size()) ? glides[(size_t) channel].target : 1.0f;
}

void GainMatchProcessor::copyToReference (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    const auto channels = juce::jmin ((size_t) referenceBuffer.getNumChannels(), block.getNumChannels());
    const auto n = juce::jmin ((size_t) referenceBuffer.getNumSamples(), block.getNumSamples());
    for (size_t ch = 0; ch < channels; ++ch)
        referenceBuffer.copyFrom ((int) ch, 0, block.getChannelPointer (ch), (int) n);
}

void GainMatchProcessor::process (const juce::dsp::AudioBlock<float>& processed) noexcept
{
    const auto n = juce::jmin (processed.getNumSamples(), (size_t) referenceBuffer.getNumSamples());
    const auto channels = std::min ({ processed.getNumChannels(), glides.size(), (size_t) referenceBuffer.getNumChannels() });

    // The delayed samples replace the buffer's contents, so each process call needs a fresh
    // copyToReference; otherwise the same audio would be delayed a second time.
    if (referenceDelay.getDelay() != 0.0f)
    {
        for (int ch = 0; ch < referenceBuffer.getNumChannels(); ++ch)
        {
            auto* r = referenceBuffer.getWritePointer (ch);
            for (size_t i = 0; i < n; ++i)
            {
                referenceDelay.pushSample (ch, r[i]);
                r[i] = referenceDelay.popSample (ch);
            }
        }
    }

    for (size_t ch = 0; ch < channels; ++ch)
    {
        const auto* r = referenceBuffer.getReadPointer ((int) ch);
        auto* p = processed.getChannelPointer (ch);
        auto& glide = glides[ch];
        for (size_t i = 0; i < n; ++i)
        {
            // Both levels are measured before the gain is applied, so the gain does not feed back
            // into its own measurement.
            const float ref = levelDb (referenceEnvelope.processSample ((int) ch, r[i]));
            const float proc = levelDb (processedEnvelope.processSample ((int) ch, p[i]));
            // If either level is at or below -60 dB the target stays put and the glide runs on, so
            // near-silence cannot produce extreme ratios.
            if (ref > -60.0f && proc > -60.0f)
            {
                const float gainDb = ref - proc;
                lastGainDb = gainDb;
                const float g = dbToGain (gainDb);
                // A reference at -20 dB and a processed level of -26 dB give 6 dB, g of about
                // 1.995 and a target of about 2.594. lastGainDb holds the 6 dB without the extra
                // 30 %.
                glide.setTarget (g + std::abs (0.3f * g));
            }
            p[i] *= glide.next();
        }
    }

    referenceEnvelope.snapToZero();
    processedEnvelope.snapToZero();
}

void GainMatchProcessor::process (const juce::dsp::AudioBlock<const float>& reference, const juce::dsp::AudioBlock<float>& processed) noexcept
{
    const auto n = juce::jmin (reference.getNumSamples(), processed.getNumSamples());
    const auto channels = std::min ({ reference.getNumChannels(), processed.getNumChannels(), glides.size() });

    for (size_t ch = 0; ch < channels; ++ch)
    {
        const auto* r = reference.getChannelPointer (ch);
        auto* p = processed.getChannelPointer (ch);
        auto& glide = glides[ch];
        for (size_t i = 0; i < n; ++i)
        {
            const float ref = levelDb (referenceEnvelope.processSample ((int) ch, r[i]));
            const float proc = levelDb (processedEnvelope.processSample ((int) ch, p[i]));
            // Only the reference is gated here, and the target is the plain level ratio.
            if (ref > referenceGateDb && matching)
            {
                const float gainDb = ref - proc;
                lastGainDb = gainDb;
                glide.setTarget (dbToGain (gainDb));
            }
            else if (unityBelowGate)
            {
                glide.setTarget (1.0f);
            }
            p[i] *= glide.next();
        }
    }

    referenceEnvelope.snapToZero();
    processedEnvelope.snapToZero();
}
} // namespace qv_dsp
