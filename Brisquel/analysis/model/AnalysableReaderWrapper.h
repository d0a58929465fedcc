#pragma once

#include "DryAudioFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** A reader that shares the reader it wraps, so that several users can hold one open file.
    Copies the wrapped reader's format at construction; the length may be lowered afterwards
    (for a header that claims more frames than the file holds). Reads past the wrapped
    reader's end give silence. [one reading thread at a time, like any juce reader] */
class AnalysableReaderWrapper : public juce::AudioFormatReader
{
public:
    /** Takes ownership of the reader, which may be null. */
    explicit AnalysableReaderWrapper (juce::AudioFormatReader* readerToWrap);
    ~AnalysableReaderWrapper() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** A wrapped reader with a rate above 1 Hz, at least one frame and at least one channel. */
    [[nodiscard]] virtual bool isValid() const;

    /** The reader it wraps, for callers that need the format's own reader. */
    [[nodiscard]] juce::AudioFormatReader* getWrappedReader() const noexcept { return reader.get(); }

private:
    std::shared_ptr<juce::AudioFormatReader> reader;
};

/** The frames the file's bytes can hold at most (qv_util::maxFramesInFile), when the reader's
    header claims more; logs a warning naming the file. Otherwise the reader's own length.
    Never reads the file. */
[[nodiscard]] juce::int64 getPlausibleLength (const juce::AudioFormatReader& reader, const DryAudioFile& file);
