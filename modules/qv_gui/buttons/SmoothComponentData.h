#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_basics/juce_audio_basics.h>

namespace qv_gui
{
/** A smoothed 0..1 value stepped by its own timer for a set of watched components; subclasses
    decide in update what it follows. */
class SmoothComponentData : protected juce::Timer
{
public:
    explicit SmoothComponentData (int frameRateHz);
    ~SmoothComponentData() override = default;

    /** Steps = floor (frame rate x seconds); jumps to the target. */
    void setRampLength (float seconds);
    /** Watches these components (weakly), in order; null entries are skipped. */
    void setComponents (const juce::Array<juce::Component*>& components);

    float getValue() const noexcept { return value.getCurrentValue(); }
    int getNumWatched() const noexcept { return watched.size(); }

    virtual void update() = 0;

protected:
    void timerCallback() override { update(); }

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> value;
    juce::Array<juce::Component::SafePointer<juce::Component>> watched;
    const int frameRate;
};

/** Fades in (half a second) while the mouse is over or dragging in any watched component
    (children counted), and repaints the watched components while the value moves. */
class SmoothComponentMouseOver : public SmoothComponentData
{
public:
    explicit SmoothComponentMouseOver (int frameRateHz = 30);

    void update() override;
};
} // namespace qv_gui
