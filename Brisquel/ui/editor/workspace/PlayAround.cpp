/*
 * Runs a short playback as a small state machine stepped by a timer: wait for a running transport
 * to stop, seek and start, watch the position, then stop and seek back. Each start resets the
 * watch flags but keeps the return position while one is active. The transport is polled because
 * its commands may take effect late.
 */
#include "PlayAround.h"

#include <algorithm>

namespace bq2::editor
{
PlayAround::~PlayAround()
{
    stopTimer();
}

bool PlayAround::start (std::pair<double, double> newStretch)
{
    if (! active)
        returnPosition = getPosition ? getPosition() : 0.0;

    stretch = newStretch;
    active = true;
    sawPlaying = false;
    enteredStretch = false;
    tickCount = 0;
    stopTimer();

    if (playing())
    {
        // Stop first; playback restarts from the stretch once the transport has stopped.
        waitingForStop = true;
        if (togglePlayback)
            togglePlayback();
        startTimer (periodMs);
        return true;
    }
    waitingForStop = false;
    return beginPlayback();
}

void PlayAround::cancel()
{
    // While waiting for the stop, the toggle has already been sent; a second one could start
    // playback again.
    if (active)
        finish (! waitingForStop && playing());
}

void PlayAround::seek (double seconds) const
{
    if (setPosition)
        setPosition (seconds);
}

bool PlayAround::beginPlayback()
{
    waitingForStop = false;
    if (active)
        seek (stretch.first);

    if (togglePlayback && togglePlayback())
    {
        startTimer (periodMs);
        return true;
    }
    // Playback did not start, so the playhead goes back at once and no timer is left running.
    active = false;
    stopTimer();
    seek (returnPosition);
    return false;
}

void PlayAround::finish (bool stopping)
{
    stopTimer();
    // Cleared before the callbacks run, so a cancel() made from inside one does nothing.
    active = false;
    waitingForStop = false;
    if (stopping && togglePlayback)
        togglePlayback();
    seek (returnPosition);
}

void PlayAround::timerCallback()
{
    if (! active)
    {
        stopTimer();
        return;
    }

    if (waitingForStop)
    {
        if (playing() && ++tickCount <= waitLimitTicks)
            return;
        tickCount = 0;
        beginPlayback();
        return;
    }

    if (playing())
    {
        sawPlaying = true;
        const auto position = getPosition ? getPosition() : stretch.first;
        // The seek may take effect a little late: only leaving the stretch after having
        // been inside it ends the play-around.
        if (! enteredStretch)
            enteredStretch = stretch.first <= position && position < stretch.second;
        else if (position >= stretch.second || position < stretch.first)
            finish (true);
        return;
    }

    // Before playback has been seen, a stopped transport may just be slow to start, so it gets 40
    // ticks of 15 ms.
    if (! sawPlaying && ++tickCount <= waitLimitTicks)
        return;

    // Stopped from outside, or ran out: no further stop command.
    finish (false);
}

std::optional<std::pair<double, double>> playAroundRange (const std::vector<std::pair<double, double>>& spans, double timelineEnd)
{
    if (spans.empty())
        return std::nullopt;

    constexpr double margin = 0.4;
    double earliest = spans.front().first;
    double latest = spans.front().second;
    for (const auto& [s, e] : spans)
    {
        earliest = std::min (earliest, s);
        latest = std::max (latest, e);
    }
    // Spans 0.2 to 0.8 and 1.0 to 1.5 with a timeline end of 1.7 give 0 to 1.7.
    const double start = std::max (earliest - margin, 0.0);
    double end = latest + margin;
    if (timelineEnd > start)
        end = std::min (end, timelineEnd);
    return std::pair { start, std::max (end, start) };
}
} // namespace bq2::editor
