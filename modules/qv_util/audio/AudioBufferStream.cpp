/*
 * Stores an audio buffer as two counts followed by raw float samples, and loads it back. Reading
 * checks the counts against what the stream can still deliver before the buffer is resized, so a
 * damaged header cannot size an allocation. Both functions must keep the same field order and
 * sample width, since nothing in the data marks its layout.
 */
#include "AudioBufferStream.h"

#include "../logging/Logger.h"

namespace qv_util
{
namespace
{
    constexpr int maxChannels = 1024;
    // Used only when the stream cannot tell how much is left: 1 GiB of samples.
    constexpr juce::int64 maxSamplesOfUnknownStream = (juce::int64) 1 << 28;
} // namespace

void writeAudioBuffer (juce::OutputStream& stream, const juce::AudioBuffer<float>& buffer)
{
    stream.writeInt (buffer.getNumChannels());
    stream.writeInt (buffer.getNumSamples());
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            stream.writeFloat (samples[i]);
    }
}

bool readAudioBuffer (juce::InputStream& stream, juce::AudioBuffer<float>& buffer)
{
    const auto remainingBefore = stream.getNumBytesRemaining();
    const auto numChannels = stream.readInt();
    const auto numSamples = stream.readInt();
    // Widened before multiplying, as two 32-bit counts can have a product beyond int range.
    const auto total = (juce::int64) numChannels * (juce::int64) numSamples;
    const auto remaining = stream.getNumBytesRemaining();

    const bool knownLength = stream.getTotalLength() >= 0;
    // A stream that ends early yields zeros from readInt, so without this a truncated header would
    // pass as a valid empty buffer.
    const bool headerComplete = ! knownLength || remainingBefore >= 8;
    // Four bytes per sample: 2 channels of 1000 samples need 8000 bytes left. The channel limit is
    // tested first, which keeps total * 4 within 64 bits.
    const bool sane = headerComplete && numChannels >= 0 && numSamples >= 0 && numChannels <= maxChannels
                   && (knownLength ? total * 4 <= remaining : total <= maxSamplesOfUnknownStream);

    if (! sane)
    {
        logError ("qv_util::readAudioBuffer - Refused an audio buffer of " + juce::String (numChannels)
                  + " channels and " + juce::String (numSamples) + " samples with "
                  + juce::String (remaining) + " bytes left in the stream");
        buffer.setSize (0, 0);
        return false;
    }

    if (buffer.getNumChannels() != numChannels || buffer.getNumSamples() != numSamples)
        buffer.setSize (numChannels, numSamples, false, false, false);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = stream.readFloat();
    }

    return true;
}
} // namespace qv_util
