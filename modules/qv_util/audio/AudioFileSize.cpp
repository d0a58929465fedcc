#include "AudioFileSize.h"

namespace qv_util
{
juce::int64 maxFramesInFile (const juce::AudioFormatReader& reader, juce::int64 fileBytes) noexcept
{
    const auto channels = (juce::int64) reader.numChannels;
    if (fileBytes <= 0 || channels <= 0)
        return 0;

    const auto format = reader.getFormatName();
    const bool uncompressed = format.startsWithIgnoreCase ("WAV") || format.startsWithIgnoreCase ("AIFF");
    if (uncompressed)
    {
        const auto bytesPerFrame = (juce::int64) ((reader.bitsPerSample + 7) / 8) * channels;
        return bytesPerFrame > 0 ? fileBytes / bytesPerFrame : 0;
    }

    // No overflow: a file of more than 2^48 bytes is not on any disk.
    return juce::jmin (fileBytes, (juce::int64) 1 << 48) * maxSamplesPerCompressedByte / channels;
}

juce::int64 getReaderStreamSize (const juce::AudioFormatReader& reader) noexcept
{
    return reader.input != nullptr ? reader.input->getTotalLength() : -1;
}
} // namespace qv_util
