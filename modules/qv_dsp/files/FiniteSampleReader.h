#pragma once

#include <qv_util/files/OpenedFile.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace qv_dsp
{
/** Sets every NaN or infinite sample to 0 (silence). Never allocates. */
void replaceNonFiniteSamples (float* samples, int count) noexcept;

/** Gives a wrapping reader the wrapped one's rate, depth, length, channel count, float flag
    and metadata. */
void copyReaderProperties (const juce::AudioFormatReader& from, juce::AudioFormatReader& to);

/** A reader of float samples that hands out every NaN or infinite sample of the file as
    silence. One damaged sample would otherwise run through the filters, the loudness and the
    gains of the processing and leave no finite sample in the output. Keeps the wrapped
    reader's format name, shape and metadata. Reading never allocates or logs. */
class FiniteSampleReader : public juce::AudioFormatReader
{
public:
    explicit FiniteSampleReader (std::unique_ptr<juce::AudioFormatReader> readerToWrap);
    ~FiniteSampleReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
};

/** A reader for the file with the product's formats, through one open of it
    (qv_util::createAudioFileReader), as every reader of audio that goes into the processing
    is made: a reader of float samples comes wrapped in a FiniteSampleReader (integer samples
    are finite anyway). Null when it cannot be read. */
std::unique_ptr<juce::AudioFormatReader> createFiniteReaderFor (const juce::File& file);

/** The same, reading through a file opened already. */
std::unique_ptr<juce::AudioFormatReader> createFiniteReaderFor (const qv_util::OpenedFile& file);
} // namespace qv_dsp
