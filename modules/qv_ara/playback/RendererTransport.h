#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <optional>

namespace qv_ara
{
/** What a renderer's blocks say of the host's transport, kept for the read-ahead that runs
    off the audio thread: whether the host plays, where its last block starts, and the loop it
    plays, in samples. The host tells its loop in quarter notes; the loop is placed relative to
    the block's own position, so only the tempo between the two matters.

    Each field is a lock-free atomic; a reader may see fields of two neighbouring blocks.
    [prepare: message thread; update: audio thread, never allocates, locks or logs; get: any thread] */
class RendererTransport
{
public:
    struct Snapshot
    {
        bool current = false; // a block came within staleAfterMs
        bool playing = false; // and it said the host plays
        juce::int64 position = 0;
        std::optional<juce::Range<juce::int64>> loop;
    };

    /** Blocks older than this say nothing of where the host is now (it stopped processing). */
    static constexpr double staleAfterMs = 500.0;

    void prepare (double sampleRate) noexcept;
    void update (const juce::AudioPlayHead::PositionInfo& position) noexcept;
    [[nodiscard]] Snapshot get() const noexcept;

private:
    std::atomic<double> sampleRate { 0.0 };
    std::atomic<bool> playing { false };
    std::atomic<juce::int64> position { 0 };
    std::atomic<juce::int64> loopStart { -1 }; // -1: no loop
    std::atomic<juce::int64> loopEnd { -1 };
    std::atomic<double> lastBlockMs { 0.0 };

    static_assert (std::atomic<double>::is_always_lock_free);
    static_assert (std::atomic<juce::int64>::is_always_lock_free);
};
} // namespace qv_ara
