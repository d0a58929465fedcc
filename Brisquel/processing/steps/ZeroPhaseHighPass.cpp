#include "ZeroPhaseHighPass.h"

#include <juce_dsp/juce_dsp.h>
#include <qv_util/misc/ParallelFor.h>


namespace
{
constexpr int samplesPerCancelCheck = 32768;

/** One channel, one direction (backward: from the last sample to the first). Every channel
    makes the same coefficients at the same samples, so channels run apart give the samples
    they gave side by side. The coefficients are rewritten in place: no allocation per change. */
void runPass (float* data, int numSamples, double sampleRate, const juce::Array<float>& cutoffHz, bool backward,
              const std::function<void()>& checkCancel)
{
    const auto at = [numSamples, backward] (int i) { return backward ? numSamples - 1 - i : i; };
    auto madeFor = cutoffHz.getUnchecked (at (0));
    auto coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, madeFor);
    juce::dsp::IIR::Filter<float> filter (coefficients);

    for (int i = 0; i < numSamples; ++i)
    {
        if (checkCancel && i % samplesPerCancelCheck == 0)
            checkCancel();
        const auto k = at (i);
        const auto cutoff = cutoffHz.getUnchecked (k);
        if (cutoff != madeFor)
        {
            *coefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (sampleRate, cutoff);
            madeFor = cutoff;
        }
        data[k] = filter.processSample (data[k]);
    }
}
} // namespace

void applyZeroPhaseTimeVaryingHighPass (juce::AudioBuffer<float>& buffer, double sampleRate, juce::Array<float> cutoffHz,
                                        const std::function<void()>& checkCancel)
{
    const auto curve = std::move (cutoffHz);
    if (buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0 || curve.size() != buffer.getNumSamples())
        return;

    // The channels are independent: each runs both passes on its own thread. The write
    // pointers are taken here, once: taking one marks the buffer as not cleared.
    const auto n = buffer.getNumSamples();
    auto* const* channels = buffer.getArrayOfWritePointers();
    qv_util::parallelFor (buffer.getNumChannels(), buffer.getNumChannels(), [&] (int ch)
    {
        auto* data = channels[ch];
        runPass (data, n, sampleRate, curve, false, checkCancel);
        runPass (data, n, sampleRate, curve, true, checkCancel);
    });
}
