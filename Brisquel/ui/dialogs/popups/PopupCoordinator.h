#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

/** The editor's queue of start-up and situational popups: at most one on screen, by
    priority, each held back until its delay since start has passed; an entry whose
    condition is false is skipped. [message thread] */
class PopupCoordinator : private juce::Timer
{
public:
    struct Entry
    {
        juce::String name;
        int priority = 0;
        int delayMs = 0;
        bool once = false;
        std::function<bool()> condition;
        /** Opens the popup; the popup must call the done callback when it closes. */
        std::function<void (std::function<void()> done)> show;
        bool shown = false;
    };

    /** Milliseconds since the epoch; tests give their own clock. */
    using Clock = std::function<juce::int64()>;

    explicit PopupCoordinator (Clock clock = [] { return juce::Time::currentTimeMillis(); });
    ~PopupCoordinator() override;

    /** Queues the entry after those of a smaller or equal priority; shows nothing. */
    void add (Entry entry);
    void start();
    /** Another walk, when started and nothing is showing. */
    void poke();

    bool isShowing() const noexcept { return showing; }
    /** The walk's timer is waiting (a delay or the tick after a close). */
    bool isWaiting() const { return isTimerRunning(); }
    const std::vector<Entry>& getEntries() const noexcept { return entries; }

    void timerCallback() override;

private:
    void showNext();

    std::vector<Entry> entries;
    bool started = false;
    bool showing = false;
    int generation = 0;
    juce::int64 startTime = 0;
    Clock clock;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
