/*
 * Turns byte counts into frame counts for an audio reader: an upper bound for a whole file, and
 * the whole frames that follow a known data start. Uncompressed formats share one bytes-per-frame
 * calculation, which can give 0, so its callers test it before dividing.
 */
#include "AudioFileSize.h"

namespace qv_util
{
namespace
{
    juce::int64 bytesPerFrame (const juce::AudioFormatReader& reader) noexcept
    {
        // Rounds bits up to whole bytes: 12-bit stereo takes 2 * 2 = 4 bytes a frame.
        return (juce::int64) ((reader.bitsPerSample + 7) / 8) * (juce::int64) reader.numChannels;
    }
} // namespace

juce::int64 maxFramesInFile (const juce::AudioFormatReader& reader, juce::int64 fileBytes) noexcept
{
    const auto channels = (juce::int64) reader.numChannels;
    if (fileBytes <= 0 || channels <= 0)
        return 0;

    const auto format = reader.getFormatName();
    if (format.startsWithIgnoreCase ("WAV") || format.startsWithIgnoreCase ("AIFF"))
    {
        const auto frameBytes = bytesPerFrame (reader);
        return frameBytes > 0 ? fileBytes / frameBytes : 0;
    }

    // No overflow: a file of more than 2^40 bytes is not on any disk.
    const auto bytes = juce::jmin (fileBytes, (juce::int64) 1 << 40);
    // Multiplying first keeps precision: 12,000 stereo bytes give 12,000 * 65,535 / 12 =
    // 65,535,000 frames.
    if (format.startsWithIgnoreCase ("FLAC"))
        return bytes * 65535 / (10 + channels);
    return bytes * maxSamplesPerCompressedByte / channels;
}

juce::int64 getReaderStreamSize (const juce::AudioFormatReader& reader) noexcept
{
    return reader.input != nullptr ? reader.input->getTotalLength() : -1;
}

juce::int64 framesFromDataStart (const juce::AudioFormatReader& reader, const AudioDataChunk& data, juce::int64 fileBytes) noexcept
{
    const auto frameBytes = bytesPerFrame (reader);
    if (data.start < 0 || frameBytes <= 0)
        return 0;
    // A start past the end counts as 0 frames, and a partial last frame is dropped: 1,046 bytes
    // with data from 44 at 4 bytes a frame give 250.
    return juce::jmax ((juce::int64) 0, fileBytes - data.start) / frameBytes;
}
} // namespace qv_util
