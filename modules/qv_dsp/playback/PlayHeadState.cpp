/*
 * Copies a host position into atomics one field at a time, and converts loop points from quarter
 * notes to seconds on demand, with the tempo stored at that moment.
 */
#include "PlayHeadState.h"

#include <cmath>

namespace qv_dsp
{
std::optional<juce::int64> PlayHeadState::getTimeInSamples() const noexcept
{
    // Loaded once, so the value tested against noTime is also the value returned.
    const auto time = timeInSamples.load (std::memory_order_relaxed);
    if (time == noTime)
        return std::nullopt;
    return time;
}

void PlayHeadState::setTimeInSamples (std::optional<juce::int64> time) noexcept
{
    timeInSamples.store (time.value_or (noTime), std::memory_order_relaxed);
}

void PlayHeadState::update (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept
{
    if (! position.hasValue())
    {
        isPlaying = false;
        isLooping = false;
        hasLoopPoints = false;
        setTimeInSamples (std::nullopt);
        return;
    }

    isPlaying = position->getIsPlaying();
    isLooping = position->getIsLooping();
    const auto time = position->getTimeInSamples();
    setTimeInSamples (time.hasValue() ? std::optional<juce::int64> (*time) : std::nullopt);
    // A position without a tempo stores 0, which ppqToSeconds then turns into 0 seconds.
    bpm = position->getBpm().orFallback (0.0);

    if (const auto loop = position->getLoopPoints())
    {
        // Both ends are stored before the flag, so a reader that sees the flag turn true finds
        // them already in place.
        loopStartPpq = loop->ppqStart;
        loopEndPpq = loop->ppqEnd;
        hasLoopPoints = true;
    }
    else
    {
        hasLoopPoints = false;
    }

    // A position that lacks a signature falls back to 4/4 instead of keeping the previous one.
    if (const auto signature = position->getTimeSignature())
        timeSignature = TimeSignature { signature->numerator, signature->denominator };
    else
        timeSignature = TimeSignature {};
}

double PlayHeadState::getLoopStartSeconds() const noexcept
{
    return ppqToSeconds (loopStartPpq, bpm);
}

double PlayHeadState::getLoopEndSeconds() const noexcept
{
    return ppqToSeconds (loopEndPpq, bpm);
}

double secondsToPpq (double seconds, double bpm) noexcept
{
    return seconds / 60.0 * bpm;
}

double ppqToSeconds (double ppq, double bpm) noexcept
{
    // Negated so that a NaN tempo fails here too; the second test stops an infinite one.
    if (! (bpm > 0.0) || ! std::isfinite (bpm))
        return 0.0;
    // For example, 8 quarter notes at 120 bpm give 8 * 60 / 120 = 4 seconds.
    return ppq * 60.0 / bpm;
}
} // namespace qv_dsp
