#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace bq2::editor
{
/** Plays a short stretch of the timeline and puts the playhead back where it was. It
    drives the transport only through the four callbacks, so it works the same standalone
    and in a host; any of them may be empty. [message thread] */
class PlayAround : private juce::Timer
{
public:
    std::function<bool()> isPlaying;
    std::function<double()> getPosition;
    std::function<void (double)> setPosition;
    /** Starts playback when stopped, stops it when playing; true when it did so. */
    std::function<bool()> togglePlayback;

    ~PlayAround() override;

    /** False when playback did not start. Starting again while active keeps the first
        return position. */
    bool start (std::pair<double, double> stretch);
    void cancel();
    bool isActive() const noexcept { return active; }

    static constexpr int periodMs = 15;
    /** Ticks (about 0.6 s) spent waiting for the transport before giving up on it. */
    static constexpr int waitLimitTicks = 40;

    /** One timer tick; public so tests can step the watch without a message loop. */
    void timerCallback() override;

private:
    bool playing() const { return isPlaying && isPlaying(); }
    void seek (double seconds) const;
    bool beginPlayback();
    void finish (bool stopping);

    std::pair<double, double> stretch;
    bool active = false;
    double returnPosition = 0.0;
    bool waitingForStop = false;
    bool sawPlaying = false;
    bool enteredStretch = false;
    int tickCount = 0;
};

/** The stretch played around spans of selected spots: 0.4 s either side, not before 0 and
    not beyond the timeline's end; nothing for no spans. */
std::optional<std::pair<double, double>> playAroundRange (const std::vector<std::pair<double, double>>& spans, double timelineEnd);
} // namespace bq2::editor
