/*
 * Passes reads on to an inner reader of the cache file, which setEnabled makes or drops under the
 * lock that reads also take. The format fields change in the same locked step.
 */
#include "AraAudioSourceReader.h"
#include <qv_util/audio/ProductAudioFormats.h>

namespace qv_ara
{
AraAudioSourceReader::AraAudioSourceReader (const juce::File& file)
    : qv_dsp::AudioFormatReader (nullptr, "ARA Audio Source Reader"), cacheFile (file)
{
    qv_util::registerProductAudioFormats (formatManager);
    setEnabled (cacheFile.existsAsFile());
}

AraAudioSourceReader::~AraAudioSourceReader()
{
    const juce::ScopedLock guard (lock);
    innerReader.reset();
}

void AraAudioSourceReader::setEnabled (bool enabled)
{
    {
        const juce::ScopedLock guard (lock);
        std::unique_ptr<juce::AudioFormatReader> next;
        // createReaderFor gives null when it cannot open the file. The reader then stays closed
        // although true was asked for, so isValid tells what the callback's argument does not.
        if (enabled)
            next.reset (formatManager.createReaderFor (cacheFile));
        innerReader = std::move (next);
        copyFormatFromInnerReader();
    }

    // Called after the lock is released, so a slow callback holds up no read on another thread.
    if (onAvailabilityChanged)
        onAvailabilityChanged (enabled);
}

// The caller holds the lock.
void AraAudioSourceReader::copyFormatFromInnerReader()
{
    if (innerReader != nullptr)
    {
        sampleRate = innerReader->sampleRate;
        bitsPerSample = innerReader->bitsPerSample;
        lengthInSamples = innerReader->lengthInSamples;
        numChannels = innerReader->numChannels;
        usesFloatingPointData = innerReader->usesFloatingPointData;
        metadataValues = innerReader->metadataValues;
    }
    else
    {
        sampleRate = 0.0;
        bitsPerSample = 0;
        lengthInSamples = 0;
        numChannels = 0;
        usesFloatingPointData = false;
        metadataValues.clear();
    }
}

bool AraAudioSourceReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                        juce::int64 startSampleInFile, int numSamples)
{
    const juce::ScopedLock guard (lock);
    if (innerReader == nullptr)
        return false;
    // The lock is held for the whole read, so setEnabled cannot destroy the inner reader under it;
    // closing waits for a running read to end.
    return innerReader->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
}

bool AraAudioSourceReader::isValid() const
{
    const juce::ScopedLock guard (lock);
    return innerReader != nullptr;
}
} // namespace qv_ara
