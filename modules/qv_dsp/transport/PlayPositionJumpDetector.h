#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <optional>

namespace qv_dsp
{
/** Tells an audio callback whether the host's play position jumped: each block is expected
    to start where the last one ended, give or take one sample.

    update runs on the audio thread; consumeJump may run on another thread, but not while
    update runs (the expected position is not protected). Never allocates or locks.
*/
class PlayPositionJumpDetector
{
public:
    PlayPositionJumpDetector() = default;

    void update (juce::int64 position, int numSamples) noexcept;
    /** Does nothing when the host gives no time in samples. */
    void update (const juce::AudioBuffer<float>& buffer, const juce::AudioPlayHead::PositionInfo& info) noexcept;

    /** Whether a jump was seen since the last call; forgets the expected position too, so
        the next update only records where it is. */
    bool consumeJump() noexcept;

private:
    std::atomic<bool> jumped { false };
    std::optional<juce::int64> expectedPosition;
};
} // namespace qv_dsp
