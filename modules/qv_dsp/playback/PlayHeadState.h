#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <limits>
#include <optional>

namespace qv_dsp
{
/** The shared snapshot of a transport: the host's play head, or the standalone transport.

    Written by one thread at a time (the audio thread, or a controller's timer) and read on any
    thread. Every field is a lock-free atomic, so a reader never sees a torn value; a reader
    may see a snapshot that is a block old, and fields from two neighbouring updates.
    Never allocates, never locks.
*/
struct PlayHeadState
{
    struct TimeSignature
    {
        int numerator = 4;
        int denominator = 4;

        bool operator== (const TimeSignature&) const = default;
    };

    std::atomic<bool> isPlaying { false };
    std::atomic<bool> isLooping { false };
    std::atomic<double> bpm { 0.0 };                       // 0.0 while unknown
    std::atomic<TimeSignature> timeSignature { TimeSignature {} };
    std::atomic<double> loopStartPpq { 0.0 };
    std::atomic<double> loopEndPpq { 0.0 };
    std::atomic<bool> hasLoopPoints { false };

    /** The play position in samples; empty while the transport gives none. */
    [[nodiscard]] std::optional<juce::int64> getTimeInSamples() const noexcept;
    void setTimeInSamples (std::optional<juce::int64> time) noexcept;

    /** Copies a host position into the state. Without a position the playing, looping and
        loop-point flags are cleared and the time becomes unknown; tempo, time signature and
        loop points keep their values. [any thread, one writer at a time] */
    void update (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept;

    /** Loop points in seconds; not finite while the tempo is unknown (check `bpm` first). */
    [[nodiscard]] double getLoopStartSeconds() const noexcept;
    [[nodiscard]] double getLoopEndSeconds() const noexcept;

private:
    // One word holds both the time and its presence, so the pair can never tear.
    static constexpr juce::int64 noTime = std::numeric_limits<juce::int64>::min();
    std::atomic<juce::int64> timeInSamples { noTime };

    static_assert (std::atomic<double>::is_always_lock_free);
    static_assert (std::atomic<TimeSignature>::is_always_lock_free);
    static_assert (std::atomic<juce::int64>::is_always_lock_free);
};

/** Quarter notes and seconds at a tempo. Hosts may report a tempo of 0 (or none at all):
    without a usable tempo a quarter-note position has no length in time, so ppqToSeconds
    gives 0 instead of dividing by zero. */
[[nodiscard]] double secondsToPpq (double seconds, double bpm) noexcept;
[[nodiscard]] double ppqToSeconds (double ppq, double bpm) noexcept;
} // namespace qv_dsp
