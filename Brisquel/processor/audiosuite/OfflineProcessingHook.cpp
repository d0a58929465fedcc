/*
 * Passes each step of an offline host's two passes straight on to the processor, adding only the
 * non-realtime flag and an empty MIDI buffer.
 */
#include "OfflineProcessingHook.h"

#include <Brisquel/processor/AudioProcessor.h>

void OfflineProcessingHook::prepareToAnalyse (double sampleRate, int samplesPerBlock, int numChannels)
{
    processor.prepareToAnalyse (sampleRate, samplesPerBlock, numChannels);
}

void OfflineProcessingHook::analyseBlock (juce::AudioBuffer<float>& block)
{
    processor.analyseBlock (block);
}

void OfflineProcessingHook::analysisFinished()
{
    processor.analysisFinished();
}

void OfflineProcessingHook::prepareToRender (double sampleRate, int samplesPerBlock)
{
    // Set before prepareToPlay, so that the processor is already marked as non-realtime while it
    // prepares.
    processor.setNonRealtime (true);
    processor.prepareToPlay (sampleRate, samplesPerBlock);
}

void OfflineProcessingHook::renderBlock (juce::AudioBuffer<float>& block)
{
    midi.clear();
    processor.processBlock (block, midi);
}
