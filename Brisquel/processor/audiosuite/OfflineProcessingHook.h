#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class AudioProcessor;

/** Drives the processor as an offline (AudioSuite) host does, in place of a wrapper this
    build does not have: an analysis pass (prepare, every block, finish), then a rendering
    pass (prepare, every block). The processor must have been made with the AudioSuite
    wrapper type. */
class OfflineProcessingHook
{
public:
    explicit OfflineProcessingHook (AudioProcessor& processorToDrive) noexcept : processor (processorToDrive) {}

    void prepareToAnalyse (double sampleRate, int samplesPerBlock, int numChannels);
    void analyseBlock (juce::AudioBuffer<float>& block);
    void analysisFinished();

    void prepareToRender (double sampleRate, int samplesPerBlock);
    /** The block holds the host's input and receives the rendered output. */
    void renderBlock (juce::AudioBuffer<float>& block);

private:
    AudioProcessor& processor;
    juce::MidiBuffer midi;
};
