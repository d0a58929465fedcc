#pragma once

#include <Brisquel/ui/widgets/buttons/Buttons.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace bq2::motion
{
class Animator;
class AnimatedValue;
} // namespace bq2::motion

namespace bq2::editor
{
/** What a transfer recording has taken so far. */
struct RecordingProgress
{
    bool recording = false;
    double start = 0.0; // seconds on the host's timeline
    bool startKnown = false;
    double length = 0.0; // seconds recorded so far
};

/** Whole seconds as mm:ss, with the hours in front from one hour on. */
juce::String formatClock (double seconds);

/** The strip over the voice area while the plug-in records what the host plays: waiting or
    the recorded span, a pulsing red dot and a Stop Recording button. [message thread] */
class RecordingBanner : public juce::Component, private juce::Timer
{
public:
    RecordingBanner();
    ~RecordingBanner() override;

    std::function<RecordingProgress()> getStatus;
    std::function<void()> onStop;

    void setShown (bool shouldShow);
    void setAnimator (bq2::motion::Animator* newAnimator);

    bool isWaiting() const noexcept { return waiting; }
    const juce::String& getText() const noexcept { return text; }
    float getDotOpacity() const;
    bq2::widgets::Button& getStopButton() noexcept { return stopButton; }

    /** Reads the status and pulses the dot; the timer's tick, public for tests. */
    void timerCallback() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    static constexpr int maxHeight = 34;

private:
    void updateStatus();
    juce::Rectangle<int> dotArea() const;

    bool shown = false;
    bool waiting = false;
    juce::String text;
    bq2::widgets::Button stopButton;
    bq2::motion::Animator* animator = nullptr;
    std::unique_ptr<bq2::motion::AnimatedValue> dot;
};

/** The banner's place in an area: its top strip, at most 34 pixels tall. */
juce::Rectangle<int> bannerBounds (juce::Rectangle<int> area);
} // namespace bq2::editor
