#include "ZeroPhaseHighPass.h"

#include <juce_dsp/juce_dsp.h>
#include <qv_util/misc/ParallelFor.h>

#include <algorithm>

namespace
{
constexpr int samplesPerCancelCheck = 32768;

/** One channel, one direction. Every channel makes the same coefficients at the same samples,
    so channels run apart give the samples they gave side by side. */
void runPass (float* data, int numSamples, double sampleRate, const juce::Array<float>& cutoffHz, const std::function<void()>& checkCancel)
{
    auto coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, cutoffHz.getFirst());
    auto madeFor = cutoffHz.getFirst();
    juce::dsp::IIR::Filter<float> filter (coefficients);

    for (int i = 0; i < numSamples; ++i)
    {
        if (checkCancel && i % samplesPerCancelCheck == 0)
            checkCancel();
        const auto cutoff = cutoffHz.getUnchecked (i);
        if (cutoff != madeFor)
        {
            *coefficients = *juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, cutoff);
            madeFor = cutoff;
        }
        data[i] = filter.processSample (data[i]);
    }
}
} // namespace

void applyZeroPhaseTimeVaryingHighPass (juce::AudioBuffer<float>& buffer, double sampleRate, juce::Array<float> cutoffHz,
                                        const std::function<void()>& checkCancel)
{
    const auto curve = std::move (cutoffHz);
    if (buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0 || curve.size() != buffer.getNumSamples())
        return;

    auto reversed = curve;
    std::reverse (reversed.begin(), reversed.end());

    // The channels are independent: each runs both passes on its own thread. The write
    // pointers are taken here, once: taking one marks the buffer as not cleared.
    const auto n = buffer.getNumSamples();
    auto* const* channels = buffer.getArrayOfWritePointers();
    qv_util::parallelFor (buffer.getNumChannels(), buffer.getNumChannels(), [&] (int ch)
    {
        auto* data = channels[ch];
        runPass (data, n, sampleRate, curve, checkCancel);
        std::reverse (data, data + n);
        runPass (data, n, sampleRate, reversed, checkCancel);
        std::reverse (data, data + n);
    });
}
