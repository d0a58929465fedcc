#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qv_dsp
{
/** A multichannel float ring. Never allocates after construction. [one thread at a time] */
class AudioRingBuffer
{
public:
    /** Throws std::invalid_argument ("Invalid number of channels or buffer size") for 0. */
    AudioRingBuffer (int numChannels, int capacity);

    /** Writes numSamples of each channel; does not check for free space (the caller asks
        for no more than fits). */
    void write (const float* const* channels, int numChannels, int numSamples) noexcept;
    /** Reads numSamples of each channel into the start of `destination`. */
    void read (juce::AudioBuffer<float>& destination, int numSamples) noexcept;

    /** Drops everything held, keeping the memory. */
    void clear() noexcept;
    [[nodiscard]] int getNumReady() const noexcept;
    [[nodiscard]] bool hasAtLeast (int numSamples) const noexcept { return getNumReady() >= numSamples; }
    [[nodiscard]] int getCapacity() const noexcept { return capacity; }
    [[nodiscard]] int getNumChannels() const noexcept { return numChannels; }

private:
    juce::AudioBuffer<float> buffer;
    int numChannels = 0, capacity = 0;
    int writePosition = 0, readPosition = 0;
    bool full = false;
};
} // namespace qv_dsp
