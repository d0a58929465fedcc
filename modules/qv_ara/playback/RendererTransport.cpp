/*
 * Boils each audio block's play head info down to a few atomics and reads them back as a snapshot.
 * update needs the rate that prepare stored, since the host gives the loop in quarter notes;
 * without one it stores no loop. get reports playing only while the last block is recent.
 */
#include "RendererTransport.h"

#include <cmath>

namespace qv_ara
{
void RendererTransport::prepare (double rate) noexcept
{
    sampleRate.store (rate);
}

void RendererTransport::update (const juce::AudioPlayHead::PositionInfo& info) noexcept
{
    lastBlockMs.store (juce::Time::getMillisecondCounterHiRes());
    const auto time = info.getTimeInSamples();
    playing.store (info.getIsPlaying() && time.hasValue());
    position.store (time.orFallback (0));

    const auto rate = sampleRate.load();
    const auto bpm = info.getBpm().orFallback (0.0);
    const auto ppq = info.getPpqPosition();
    const auto loop = info.getLoopPoints();
    auto start = (juce::int64) -1, end = (juce::int64) -1;
    if (info.getIsLooping() && loop.hasValue() && ppq.hasValue() && time.hasValue() && bpm > 0.0 && rate > 0.0)
    {
        const auto samplesPerQuarter = 60.0 / bpm * rate;
        const auto toSamples = [&] (double quarters)
        {
            // At 120 bpm and 48000 Hz a quarter note is 24000 samples: a block at sample 96000 and
            // quarter 4 puts a loop from 2 to 6 at 48000 to 144000. floor rounds points behind the
            // block correctly too.
            return *time + (juce::int64) std::floor ((quarters - *ppq) * samplesPerQuarter + 0.5);
        };
        start = juce::jmax ((juce::int64) 0, toSamples (loop->ppqStart));
        end = toSamples (loop->ppqEnd);
        if (end <= start)
            start = end = -1;
    }
    loopStart.store (start);
    loopEnd.store (end);
}

RendererTransport::Snapshot RendererTransport::get() const noexcept
{
    Snapshot snapshot;
    snapshot.current = juce::Time::getMillisecondCounterHiRes() - lastBlockMs.load() < staleAfterMs;
    snapshot.playing = snapshot.current && playing.load();
    snapshot.position = position.load();
    const auto start = loopStart.load(), end = loopEnd.load();
    // The two loads may come from different blocks, so the order is checked again: Range would
    // otherwise move its end up to the start.
    if (start >= 0 && end > start)
        snapshot.loop = juce::Range<juce::int64> (start, end);
    return snapshot;
}
} // namespace qv_ara
