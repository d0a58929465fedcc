#include "SmoothButtonValue.h"

#include <cmath>

namespace qv_gui
{
SmoothButtonValue::SmoothButtonValue (int timerHz)
{
    startTimerHz (timerHz);
    updateSteps();
}

SmoothButtonValue::~SmoothButtonValue()
{
    if (button != nullptr)
        button->removeListener (this);
}

void SmoothButtonValue::setButton (juce::Button* newButton)
{
    if (button != nullptr)
        button->removeListener (this);
    button = newButton;
    if (button != nullptr)
        button->addListener (this);
    updateSteps();
    value.setCurrentAndTargetValue (button != nullptr && button->getToggleState() ? 1.0f : 0.0f);
}

void SmoothButtonValue::setRampLength (float seconds)
{
    rampLength = seconds;
    updateSteps();
    value.setCurrentAndTargetValue (value.getTargetValue());
}

void SmoothButtonValue::updateSteps()
{
    // floor (timer interval in ms x ramp seconds): 6 steps at 30 Hz and 0.2 s.
    steps = (int) std::floor ((float) getTimerInterval() * rampLength);
    value.reset (juce::jmax (0, steps));
}

void SmoothButtonValue::step()
{
    if (! value.isSmoothing())
        return;
    value.getNextValue();
    if (onChange)
        onChange();
}

void SmoothButtonValue::followButton()
{
    if (button != nullptr)
        value.setTargetValue (button->getToggleState() ? 1.0f : 0.0f);
}

void SmoothButtonValue::buttonClicked (juce::Button*) { followButton(); }
void SmoothButtonValue::buttonStateChanged (juce::Button*) { followButton(); }
} // namespace qv_gui
