#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qv_util
{
/** The formats the product reads through JUCE: WAV and AIFF (their chunks checked first, see
    wavChunksAreBounded and aiffChunksAreBounded), FLAC and Ogg Vorbis. Imported files other
    than WAV, AIFF and FLAC are still transcoded through FFmpeg, which drops the encoder's
    delay and padding (and reads MP3 and M4A/MP4 too). [any thread] */
void registerProductAudioFormats (juce::AudioFormatManager& formats);

/** Refuses, with its one log line, a stream whose chunks claim more than it holds. */
[[nodiscard]] bool refuseUnboundedChunks (juce::InputStream& stream, bool (*chunksAreBounded) (juce::InputStream&),
                                          const juce::String& formatName);

/** A JUCE format whose readers are made only for streams whose chunks are bounded. */
template <typename JuceFormat, bool (*chunksAreBounded) (juce::InputStream&)>
class CheckedAudioFormat : public JuceFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override
    {
        if (sourceStream != nullptr && refuseUnboundedChunks (*sourceStream, chunksAreBounded, this->getFormatName()))
        {
            if (deleteStreamIfOpeningFails)
                delete sourceStream;
            return nullptr;
        }
        return JuceFormat::createReaderFor (sourceStream, deleteStreamIfOpeningFails);
    }

    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader (const juce::File& file) override
    {
        return createMemoryMappedReader (file.createInputStream().release());
    }

    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader (juce::FileInputStream* stream) override
    {
        if (stream != nullptr && refuseUnboundedChunks (*stream, chunksAreBounded, this->getFormatName()))
        {
            delete stream;
            return nullptr;
        }
        return JuceFormat::createMemoryMappedReader (stream);
    }
};
} // namespace qv_util
