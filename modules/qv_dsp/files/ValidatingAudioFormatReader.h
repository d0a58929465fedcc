#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace qv_dsp
{
/** An audio format reader that can say whether it can read at all right now (a reader over a
    file that may be closed and reopened, for example). */
class AudioFormatReader : public juce::AudioFormatReader
{
public:
    using juce::AudioFormatReader::AudioFormatReader;

    /** True while reads can succeed. [any thread] */
    [[nodiscard]] virtual bool isValid() const = 0;
};

/** A positionable source over a reader that it does not delete itself but keeps alive
    through a shared pointer, so readers shared with others can feed a source. */
class AudioFormatReaderSource : public juce::AudioFormatReaderSource
{
public:
    AudioFormatReaderSource (juce::AudioFormatReader* readerToUse, std::shared_ptr<juce::AudioFormatReader> keepAlive)
        : juce::AudioFormatReaderSource (readerToUse, false), sharedReader (std::move (keepAlive))
    {
    }

    ~AudioFormatReaderSource() override
    {
        // The base only reads through its pointer; letting go first keeps the order explicit.
        sharedReader.reset();
    }

private:
    std::shared_ptr<juce::AudioFormatReader> sharedReader;
};
} // namespace qv_dsp
