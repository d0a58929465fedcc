#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace qv_gui
{
/** A 0..1 value that follows a button's toggle state in a short linear ramp, stepped by its
    own timer (which keeps running; it does nothing while the value rests). */
class SmoothButtonValue : private juce::Button::Listener,
                          private juce::Timer
{
public:
    explicit SmoothButtonValue (int timerHz);
    ~SmoothButtonValue() override;

    /** Follows this button from now on, jumping to its state without a ramp. */
    void setButton (juce::Button* button);
    /** Seconds for a full move; jumps to the current target. */
    void setRampLength (float seconds);

    float getValue() const noexcept { return value.getCurrentValue(); }
    float getTargetValue() const noexcept { return value.getTargetValue(); }
    int getStepsToTarget() const noexcept { return steps; }

    /** Called on every step of a ramp. */
    std::function<void()> onChange;

    /** One step, as the timer takes it. */
    void step();

private:
    void updateSteps();
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override;
    void timerCallback() override { step(); }
    void followButton();

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> value;
    float rampLength = 0.2f;
    int steps = 0;
    juce::Button* button = nullptr;
};
} // namespace qv_gui
