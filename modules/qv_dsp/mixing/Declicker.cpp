/*
 * Drives one gain shared by the channels: startFadeOut aims it at 0, and the processing methods
 * step it once per sample through nextGain, which calls onSilence at 0 and aims it back at 1.
 * prepare must come first, as it sets the sample rate and sizes the gain store.
 */
#include "Declicker.h"

#include <cmath>

namespace qv_dsp
{
Declicker::Declicker()
    : onSilence ([] {})
{
}

int Declicker::rampSteps() const noexcept
{
    // 0.01 s at 44100 Hz makes 441 steps; before prepare the rate is 0 and so is the count.
    return (int) std::lround (rampLengthSeconds * sampleRate);
}

void Declicker::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    gain.prepare (spec);
    gain.setCurrentAndTargetValue (1.0f);
    gain.reset (rampSteps());
}

void Declicker::setRampLength (double seconds)
{
    rampLengthSeconds = seconds;
    gain.reset (rampSteps());
}

void Declicker::startFadeOut() noexcept
{
    gain.setTargetValue (0.0f);
}

float Declicker::nextGain() noexcept
{
    const float g = gain.getNextValue();
    if (g == 0.0f)
    {
        if (onSilence)
            onSilence();
        // Set after the callback, so a fade-out started inside it is overridden.
        gain.setTargetValue (1.0f);
    }
    return g;
}

void Declicker::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto n = (int) block.getNumSamples();
    const auto stored = juce::jmin (n, gain.size());
    float open = 1.0f;

    for (int i = 0; i < n; ++i)
    {
        const float g = nextGain();
        // open stays 0 to the end of the block, so the minimum below mutes the samples even while
        // g climbs again.
        if (g == 0.0f)
            open = 0.0f;

        const float sampleGain = juce::jmin (open, g);
        if (i < stored)
            gain.data()[i] = sampleGain;
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
            block.getChannelPointer (ch)[i] *= sampleGain;
    }
}

void Declicker::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    auto* const* channels = buffer.getArrayOfWritePointers(); // marks the buffer not clear
    for (int i = 0; i < n; ++i)
    {
        const float g = nextGain();
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            channels[ch][i] *= g;
    }
}

void Declicker::computeGains (int numSamples) noexcept
{
    numSamples = juce::jmin (numSamples, gain.size());
    for (int i = 0; i < numSamples; ++i)
        gain.data()[i] = nextGain();
}
} // namespace qv_dsp
