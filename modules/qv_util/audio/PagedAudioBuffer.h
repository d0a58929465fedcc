#pragma once

#include <qv_util/misc/PageBlocks.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace qv_util
{
/** Whole-chunk audio on a page block (see pageBlocks): a juce::AudioBuffer that refers to a
    block of its own, which lives and moves with it. Buffers under pageBlocks::minimumBytes
    are ordinary ones.

    The buffer is handed out by reference only, never moved out: a juce::AudioBuffer moved
    from it would still refer to the block after the block has gone back. A juce copy of a
    buffer on a block (its copy constructor) is no copy: like any juce::AudioBuffer that refers
    to memory it does not own, it hands the copy the same samples. Copy with copyOf(). */
class PagedAudioBuffer
{
public:
    PagedAudioBuffer() = default;
    /** What it holds at first is undefined, as for juce::AudioBuffer (channels, samples). */
    PagedAudioBuffer (int numChannels, int numSamples);
    /** A buffer of the same shape and samples as source (cleared if it was). */
    [[nodiscard]] static PagedAudioBuffer copyOf (const juce::AudioBuffer<float>& source);

    PagedAudioBuffer (PagedAudioBuffer&&) noexcept = default;
    PagedAudioBuffer& operator= (PagedAudioBuffer&&) noexcept = default;
    PagedAudioBuffer (const PagedAudioBuffer&) = delete;
    PagedAudioBuffer& operator= (const PagedAudioBuffer&) = delete;

    [[nodiscard]] juce::AudioBuffer<float>& operator*() noexcept { return audio; }
    [[nodiscard]] const juce::AudioBuffer<float>& operator*() const noexcept { return audio; }
    [[nodiscard]] juce::AudioBuffer<float>* operator->() noexcept { return &audio; }
    [[nodiscard]] const juce::AudioBuffer<float>* operator->() const noexcept { return &audio; }

private:
    struct GiveBack
    {
        void operator() (void* block) const noexcept { pageBlocks::giveBack (block); }
    };
    std::unique_ptr<void, GiveBack> block; // first: it outlives the buffer that refers to it
    juce::AudioBuffer<float> audio;
};
} // namespace qv_util
