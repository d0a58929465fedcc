#include "ZeroPhaseHighPass.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace
{
constexpr int samplesPerCancelCheck = 32768;

void runPass (juce::AudioBuffer<float>& buffer, double sampleRate, const juce::Array<float>& cutoffHz,
              std::vector<juce::dsp::IIR::Filter<float>>& filters, const std::function<void()>& checkCancel)
{
    // One coefficient set shared by every channel, so a change reaches all at the same sample.
    auto coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, cutoffHz.getFirst());
    auto madeFor = cutoffHz.getFirst();
    for (auto& f : filters)
    {
        f.coefficients = coefficients;
        f.reset();
    }

    const auto channels = buffer.getNumChannels();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        if (checkCancel && i % samplesPerCancelCheck == 0)
            checkCancel();
        const auto cutoff = cutoffHz.getUnchecked (i);
        if (cutoff != madeFor)
        {
            *coefficients = *juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, cutoff);
            madeFor = cutoff;
        }
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            data[i] = filters[static_cast<size_t> (ch)].processSample (data[i]);
        }
    }
}

void reverseChannels (juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        std::reverse (data, data + buffer.getNumSamples());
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

    std::vector<juce::dsp::IIR::Filter<float>> filters (static_cast<size_t> (buffer.getNumChannels()));
    runPass (buffer, sampleRate, curve, filters, checkCancel);
    reverseChannels (buffer);
    runPass (buffer, sampleRate, reversed, filters, checkCancel);
    reverseChannels (buffer);
}
