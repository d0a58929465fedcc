/*
 * Supplies default answers for a JUCE processor and routes its audio to two overridable hooks.
 * prepareToPlay() records the processing spec and passes it to prepare(). Normal and bypassed
 * blocks both run through processBlock() into process(), with a flag telling them apart.
 */
#include "PluginProcessorBase.h"

namespace qv_plugin
{
PluginProcessorBase::PluginProcessorBase (const BusesProperties& buses)
    : juce::AudioProcessor (buses)
{
}

PluginProcessorBase::~PluginProcessorBase() = default;

const juce::String PluginProcessorBase::getName() const { return "Brisquel"; }

void PluginProcessorBase::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    processSpec.sampleRate = sampleRate;
    // Negative sizes are raised to 0 before the cast, since -1 would become 4294967295.
    processSpec.maximumBlockSize = (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock);
    processSpec.numChannels = getBusCount (true) > 0 ? (juce::uint32) getChannelCountOfBus (true, 0) : 0u;
    // Passed by reference after all three fields are set, so an override can also adjust the
    // stored spec.
    prepare (processSpec);
}

void PluginProcessorBase::releaseResources() {}

void PluginProcessorBase::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    // Output channels without an input may hold leftover data: with 1 input and 2 outputs, channel
    // 1 is cleared. The inner check covers buffers with fewer channels than the layout has.
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        if (channel < buffer.getNumChannels())
            buffer.clear (channel, 0, numSamples);

    process (juce::dsp::AudioBlock<float> (buffer), numSamples, buffer.getNumChannels(), midi, isBypassed);
    // Reset after use, so that the next normal block is not taken for a bypassed one.
    isBypassed = false;
}

void PluginProcessorBase::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    isBypassed = true;
    processBlock (buffer, midi);
}

double PluginProcessorBase::getTailLengthSeconds() const { return 0.0; }
bool PluginProcessorBase::acceptsMidi() const { return false; }
bool PluginProcessorBase::producesMidi() const { return false; }
bool PluginProcessorBase::isMidiEffect() const { return false; }
bool PluginProcessorBase::hasEditor() const { return true; }

// At least one program is reported, because some hosts cope badly with none.
int PluginProcessorBase::getNumPrograms() { return 1; }
int PluginProcessorBase::getCurrentProgram() { return 0; }
void PluginProcessorBase::setCurrentProgram (int) {}
const juce::String PluginProcessorBase::getProgramName (int) { return "default program"; }
void PluginProcessorBase::changeProgramName (int, const juce::String&) {}

bool PluginProcessorBase::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

void PluginProcessorBase::prepare (juce::dsp::ProcessSpec&) {}

void PluginProcessorBase::process (juce::dsp::AudioBlock<float>, int, int, juce::MidiBuffer&, bool) {}
} // namespace qv_plugin
