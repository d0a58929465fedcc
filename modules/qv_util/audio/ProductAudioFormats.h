#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qv_util
{
/** The formats the product reads through JUCE: WAV, AIFF (its chunks checked first, see
    aiffChunksAreBounded) and FLAC. Compressed formats (MP3, Ogg, M4A/MP4) are decoded through
    FFmpeg, which drops the encoder's delay and padding. [any thread] */
void registerProductAudioFormats (juce::AudioFormatManager& formats);

/** AIFF whose reader is made only for a stream whose chunks are bounded. */
class CheckedAiffAudioFormat : public juce::AiffAudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader (const juce::File& file) override;
    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader (juce::FileInputStream* stream) override;
};
} // namespace qv_util
