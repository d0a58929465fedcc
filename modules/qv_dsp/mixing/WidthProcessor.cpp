/*
 * Scales each channel's distance from the mean of the two by a smoothed factor, working on the
 * output block. setWidthPercent only moves the target; process steps towards it once per sample.
 */
#include "WidthProcessor.h"

#include <cmath>

namespace qv_dsp
{
WidthProcessor::WidthProcessor()
    : widthRange (-60.0f, 0.0f, 0.1f)
{
    widthRange.setSkewForCentre (-6.0f);
}

void WidthProcessor::setWidthPercent (float percent) noexcept
{
    const float db = widthRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, percent / 100.0f));
    // The range ends at -60 dB, which is not silence, so anything under -59 dB becomes exactly 0
    // and the image can collapse fully to mono.
    width.setTargetValue (db < -59.0f ? 0.0f : std::pow (10.0f, db / 20.0f));
}

void WidthProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    width.reset ((int) std::floor (0.01 * spec.sampleRate));
}

void WidthProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& in = context.getInputBlock();
    auto& out = context.getOutputBlock();
    const auto n = out.getNumSamples();

    if (context.isBypassed || out.getNumChannels() != 2 || in.getNumChannels() != 2)
    {
        if (context.usesSeparateInputAndOutputBlocks())
            out.copyFrom (in);
        width.skip ((int) n);
        return;
    }

    if (context.usesSeparateInputAndOutputBlocks())
        out.copyFrom (in);

    auto* left = out.getChannelPointer (0);
    auto* right = out.getChannelPointer (1);
    for (size_t i = 0; i < n; ++i)
    {
        const float w = width.getNextValue();
        // Taken before either channel is overwritten: left 1, right 0 and w 0.5 give a mean of 0.5
        // and outputs of 0.75 and 0.25.
        const float mid = (left[i] + right[i]) * 0.5f;
        left[i] = (left[i] - mid) * w + mid;
        right[i] = (right[i] - mid) * w + mid;
    }
}
} // namespace qv_dsp
