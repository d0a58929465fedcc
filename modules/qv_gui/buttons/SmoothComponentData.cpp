#include "SmoothComponentData.h"

#include <cmath>

namespace qv_gui
{
SmoothComponentData::SmoothComponentData (int frameRateHz)
    : frameRate (frameRateHz)
{
    value.setCurrentAndTargetValue (0.0f);
    startTimerHz (juce::jmax (1, frameRateHz));
}

void SmoothComponentData::setRampLength (float seconds)
{
    const float target = value.getTargetValue();
    value.reset (juce::jmax (0, (int) std::floor ((float) frameRate * seconds)));
    value.setCurrentAndTargetValue (target);
}

void SmoothComponentData::setComponents (const juce::Array<juce::Component*>& components)
{
    watched.clear();
    for (auto* component : components)
        if (component != nullptr)
            watched.add (component);
}

SmoothComponentMouseOver::SmoothComponentMouseOver (int frameRateHz)
    : SmoothComponentData (frameRateHz)
{
    setRampLength (0.5f);
}

void SmoothComponentMouseOver::update()
{
    bool over = false;
    for (auto& component : watched)
        if (component != nullptr && component->isMouseOverOrDragging (true))
        {
            over = true;
            break;
        }

    const float flag = over ? 1.0f : 0.0f;
    for (auto& component : watched)
        if (component != nullptr && flag != value.getCurrentValue())
            component->repaint();

    value.setTargetValue (flag);
    value.getNextValue();
}
} // namespace qv_gui
