/*
 * Keeps multichannel audio in a fixed circular buffer, with one write and one read position shared
 * by all channels. Writing and reading each copy in up to two runs, split where the storage ends,
 * then advance their position modulo the capacity. Equal positions mean either empty or full, and
 * a flag tells which.
 */
#include "AudioRingBuffer.h"

#include <stdexcept>

namespace qv_dsp
{
namespace
{
    int checkedSize (int value)
    {
        // Returning the value lets the check run in the initialiser list, before any memory is
        // requested.
        if (value <= 0)
            throw std::invalid_argument ("Invalid number of channels or buffer size");
        return value;
    }
} // namespace

AudioRingBuffer::AudioRingBuffer (int channels, int size)
    : numChannels (checkedSize (channels)), capacity (checkedSize (size))
{
    buffer.setSize (numChannels, capacity, false, false, false);
}

void AudioRingBuffer::clear() noexcept
{
    writePosition = 0;
    readPosition = 0;
    full = false;
}

int AudioRingBuffer::getNumReady() const noexcept
{
    // With capacity 8, write position 2 and read position 6, (2 + 8 - 6) % 8 gives 4.
    return full ? capacity : (writePosition + capacity - readPosition) % capacity;
}

void AudioRingBuffer::write (const float* const* channels, int channelCount, int numSamples) noexcept
{
    if (channels == nullptr || numSamples <= 0)
        return;
    // More than the capacity at once would overwrite itself.
    jassert (numSamples <= capacity - getNumReady());
    const auto count = juce::jmin (numSamples, capacity);
    const auto copyChannels = juce::jmin (channelCount, numChannels);
    const auto first = juce::jmin (count, capacity - writePosition);
    for (int ch = 0; ch < copyChannels; ++ch)
    {
        buffer.copyFrom (ch, writePosition, channels[ch], first);
        if (count > first)
            buffer.copyFrom (ch, 0, channels[ch] + first, count - first);
    }
    writePosition = (writePosition + count) % capacity;
    // At least one sample went in, so meeting the read position means full, not empty.
    if (writePosition == readPosition)
        full = true;
}

void AudioRingBuffer::read (juce::AudioBuffer<float>& destination, int numSamples) noexcept
{
    // A shortfall is not reported: fewer samples are copied and the rest of the destination stays
    // untouched.
    const auto count = juce::jmin (numSamples, destination.getNumSamples(), getNumReady());
    if (count <= 0)
        return;
    const auto copyChannels = juce::jmin (destination.getNumChannels(), numChannels);
    const auto first = juce::jmin (count, capacity - readPosition);
    for (int ch = 0; ch < copyChannels; ++ch)
    {
        destination.copyFrom (ch, 0, buffer, ch, readPosition, first);
        if (count > first)
            destination.copyFrom (ch, first, buffer, ch, 0, count - first);
    }
    full = false;
    readPosition = (readPosition + count) % capacity;
}
} // namespace qv_dsp
