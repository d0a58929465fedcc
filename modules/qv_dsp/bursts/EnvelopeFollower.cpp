/*
 * Smooths the absolute value of a signal by moving a stored state part of the way towards each
 * sample. The state lasts across process calls until reset.
 */
#include "EnvelopeFollower.h"

#include <cmath>

namespace qv_dsp
{
float EnvelopeFollower::coefficientFor (float ms, double sampleRate) noexcept
{
    // 1 ms at 44100 Hz is 44.1 samples, giving about 0.0224; 0 ms gives 1, an immediate jump.
    const auto samples = (float) ((double) ms * 0.001 * sampleRate);
    return 1.0f - std::exp (-1.0f / samples);
}

float EnvelopeFollower::processSample (float x) noexcept
{
    const float a = std::abs (x);
    state += (a - state) * (a > state ? attack : release);
    return state;
}

void EnvelopeFollower::process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output) noexcept
{
    if (input.getNumChannels() < 1 || output.getNumChannels() < 1)
        return;
    const int n = juce::jmin (input.getNumSamples(), output.getNumSamples());
    const float* x = input.getReadPointer (0);
    float* y = output.getWritePointer (0);
    for (int i = 0; i < n; ++i)
        y[i] = processSample (x[i]);
    for (int ch = 1; ch < output.getNumChannels(); ++ch)
        output.copyFrom (ch, 0, output, 0, 0, n);
}
} // namespace qv_dsp
