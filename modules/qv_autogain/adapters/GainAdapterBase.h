#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace qv_autogain
{
/** Brings target blocks to the level of the reference block given just before each of them.
    Life cycle: prepare (allocates), then per block setReference and process (never allocate).
    [one audio stream, one thread] */
class GainAdapterBase
{
public:
    virtual ~GainAdapterBase() = default;

    virtual void process (const juce::dsp::AudioBlock<float>& block, bool skipApply) = 0;
    virtual void setRampTime (double seconds) = 0;
    virtual float getCurrentGain() = 0;
    virtual void prepareAdapter (const juce::dsp::ProcessSpec& spec) = 0;

    /** Sizes the reference store for the playback settings, then prepares the adapter. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Copies as many channels and samples of the block as the reference store holds. */
    void setReference (const juce::dsp::AudioBlock<float>& block);

protected:
    juce::AudioBuffer<float> reference;
};
} // namespace qv_autogain
