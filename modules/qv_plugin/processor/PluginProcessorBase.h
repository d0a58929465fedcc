#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

namespace qv_plugin
{
/** The base of the product's audio processor: every mandatory processor operation filled in
    for a plug-in without MIDI and without programs, a fixed name and bus rule, and two simple
    hooks that receive the prepared juce::dsp::ProcessSpec.

    createEditor, getStateInformation and setStateInformation stay for the concrete processor.
*/
class PluginProcessorBase : public juce::AudioProcessor
{
public:
    explicit PluginProcessorBase (const BusesProperties& buses);
    ~PluginProcessorBase() override;

    const juce::String getName() const override;

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    /** Stores the rate, the block size and the channel count of the first input bus, then
        calls prepare(). */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    /** Clears outputs without an input, then calls process() over the whole buffer.
        [audio thread] Never allocates. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    /** Mono or stereo out, with the same channel set in. A layout without input is refused. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Called at the end of prepareToPlay. */
    virtual void prepare (juce::dsp::ProcessSpec& spec);

    /** Called from processBlock with a block over the whole buffer. [audio thread] */
    virtual void process (juce::dsp::AudioBlock<float> block, int numSamples, int numChannels,
                          juce::MidiBuffer& midi, bool bypassed);

    const juce::dsp::ProcessSpec& getProcessSpec() const noexcept { return processSpec; }

protected:
    juce::dsp::ProcessSpec processSpec { 0.0, 0, 0 };
    bool isBypassed = false; // true only while a bypassed block is processed

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessorBase)
};
} // namespace qv_plugin
