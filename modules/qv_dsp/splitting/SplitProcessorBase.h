#pragma once

#include <juce_dsp/juce_dsp.h>

namespace qv_dsp
{
/** A processor that splits a signal into outputs that can be soloed, muted and summed again. */
class SplitProcessorBase
{
public:
    virtual ~SplitProcessorBase() = default;

    virtual void prepare (const juce::dsp::ProcessSpec& spec) = 0;
    virtual void process (const juce::dsp::AudioBlock<float>& detectionInput, juce::dsp::AudioBlock<float>& signal) = 0;
    /** A view of split output index; empty for an index that does not exist. */
    virtual juce::dsp::AudioBlock<float> getSplitBlock (int index, size_t numSamples) = 0;
    virtual void sumSplits (juce::dsp::AudioBlock<float>& out, bool clearFirst) = 0;
};
} // namespace qv_dsp
