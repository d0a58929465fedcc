/*
 * Makes file readers whose float samples are finite. The factory functions open the file and wrap
 * a float reader; the wrapper lets the inner reader fill the caller's arrays, then cleans them in
 * place.
 */
#include "FiniteSampleReader.h"
#include <qv_util/audio/AudioFileOpening.h>

#include <cmath>

namespace qv_dsp
{
void replaceNonFiniteSamples (float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        if (! std::isfinite (samples[i]))
            samples[i] = 0.0f;
}

void copyReaderProperties (const juce::AudioFormatReader& from, juce::AudioFormatReader& to)
{
    to.sampleRate = from.sampleRate;
    to.bitsPerSample = from.bitsPerSample;
    to.lengthInSamples = from.lengthInSamples;
    to.numChannels = from.numChannels;
    to.usesFloatingPointData = from.usesFloatingPointData;
    to.metadataValues = from.metadataValues;
}

// The base class is initialised before the member, so the format name is read before the pointer
// is moved away. A null reader is accepted: the properties keep their defaults and reads return
// false.
FiniteSampleReader::FiniteSampleReader (std::unique_ptr<juce::AudioFormatReader> readerToWrap)
    : juce::AudioFormatReader (nullptr, readerToWrap != nullptr ? readerToWrap->getFormatName() : juce::String()),
      reader (std::move (readerToWrap))
{
    if (reader != nullptr)
        copyReaderProperties (*reader, *this);
}

FiniteSampleReader::~FiniteSampleReader() = default;

bool FiniteSampleReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                      juce::int64 startSampleInFile, int numSamples)
{
    if (reader == nullptr)
        return false;

    // The result is kept and returned after the cleaning, which also runs when the read failed,
    // since the arrays may hold partial data.
    const bool ok = reader->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);

    // A float reader writes its samples as floats into the int arrays.
    if (usesFloatingPointData)
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                replaceNonFiniteSamples (reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer, numSamples);

    return ok;
}

std::unique_ptr<juce::AudioFormatReader> createFiniteReaderFor (const juce::File& file)
{
    return createFiniteReaderFor (qv_util::OpenedFile::open (file));
}

std::unique_ptr<juce::AudioFormatReader> createFiniteReaderFor (const qv_util::OpenedFile& file)
{
    // The text is not passed on: callers learn of a failure from the null result alone.
    juce::String fault;
    auto reader = qv_util::createAudioFileReader (file, fault);

    // Null and integer readers go back unwrapped, which spares integer files the extra pass over
    // each sample.
    if (reader == nullptr || ! reader->usesFloatingPointData)
        return reader;

    return std::make_unique<FiniteSampleReader> (std::move (reader));
}
} // namespace qv_dsp
