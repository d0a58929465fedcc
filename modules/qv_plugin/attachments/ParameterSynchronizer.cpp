/*
 * Makes followers track a lead parameter in three stages. Mouse and key events choose the lead and
 * the followers, a snapshot records where they stood, and a later timer pass writes the followers
 * from the lead's current value. The atomic flag needsSync joins the stages: a parameter change or
 * a rebuilt selection raises it and synchronise takes it down. The snapshot is matched to the
 * selection by index, so a pass writes nothing while their sizes differ.
 */
#include "ParameterSynchronizer.h"

namespace qv_plugin
{
ParameterSynchronizer::ParameterSynchronizer()
{
    startTimer (33);
}

ParameterSynchronizer::~ParameterSynchronizer()
{
    stopTimer();
    // Each call matches at least the first entry, even when its parameter is null, so the list
    // shrinks every time and the loop ends.
    while (! linkedControls.isEmpty())
        removeLinkedControl (linkedControls.getFirst().parameter);
}

void ParameterSynchronizer::addLinkedControl (const LinkedControl& control)
{
    linkedControls.add (control);
    if (auto* component = control.component.get())
    {
        component->addMouseListener (this, true);
        component->addKeyListener (this);
        component->setWantsKeyboardFocus (true);
        if (control.state != nullptr && control.parameter != nullptr)
            control.state->addParameterListener (control.parameter->getParameterID(), this);
    }
}

void ParameterSynchronizer::removeLinkedControl (juce::RangedAudioParameter* parameter)
{
    for (int i = 0; i < linkedControls.size(); ++i)
    {
        const auto& control = linkedControls.getReference (i);
        if (control.parameter != parameter)
            continue;
        // The listeners come off while control is still valid, since it refers into the array and
        // remove shifts the entries.
        if (control.state != nullptr && parameter != nullptr)
            control.state->removeParameterListener (parameter->getParameterID(), this);
        if (auto* component = control.component.get())
        {
            component->removeMouseListener (this);
            component->removeKeyListener (this);
        }
        linkedControls.remove (i);
        return;
    }
}

bool ParameterSynchronizer::isLinkActive() const
{
    return leadParameter != nullptr && startValues.size() == selectedParameters.size();
}

const ParameterSynchronizer::LinkedControl* ParameterSynchronizer::getLeadControl() const
{
    for (const auto& control : linkedControls)
        if (leadParameter != nullptr && control.parameter == leadParameter)
            return &control;
    return nullptr;
}

juce::Array<ParameterSynchronizer::LinkedControl> ParameterSynchronizer::getSelectedControls() const
{
    juce::Array<LinkedControl> selected;
    for (const auto& control : linkedControls)
        if (selectedParameters.contains (control.parameter))
            selected.add (control);
    return selected;
}

void ParameterSynchronizer::mouseEnter (const juce::MouseEvent& e)
{
    for (const auto& control : linkedControls)
        if (control.component.get() == e.eventComponent)
            leadParameter = control.parameter;
    rebuildSelection();
}

void ParameterSynchronizer::mouseExit (const juce::MouseEvent&)
{
    leadParameter = nullptr;
    rebuildSelection();
}

void ParameterSynchronizer::mouseDown (const juce::MouseEvent&)
{
    takeSnapshot();
}

bool ParameterSynchronizer::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // A held key repeats; a repeat must not take a new snapshot, or the offsets would be measured
    // again in the middle of a gesture.
    if (key == lastKey)
        return true;
    lastKey = key;
    rebuildSelection();
    takeSnapshot();
    for (const auto& control : linkedControls)
        if (isKeyHeld (control.linkKey))
            return true;
    return false;
}

bool ParameterSynchronizer::keyStateChanged (bool isKeyDown, juce::Component*)
{
    if (! isKeyDown)
    {
        rebuildSelection();
        // Forgetting the key lets the next press of the same key count as new.
        lastKey = {};
    }
    return true;
}

void ParameterSynchronizer::rebuildSelection()
{
    selectedParameters.clear();
    if (leadParameter == nullptr)
        return;
    // Raised here too, so that new followers are written without waiting for the lead to move.
    needsSync.store (true);
    for (const auto& control : linkedControls)
        if (control.parameter != leadParameter && isKeyHeld (control.linkKey))
            selectedParameters.add (control.parameter);
}

void ParameterSynchronizer::takeSnapshot()
{
    startValues.clear();
    for (auto* parameter : selectedParameters)
        startValues.add (parameter != nullptr ? parameter->getValue() : 0.0f);
    leadStartValue = leadParameter != nullptr ? leadParameter->getValue() : 0.0f;
}

void ParameterSynchronizer::synchronise()
{
    // The flag goes down before the work, so a change that arrives during the loop raises it again
    // for the next pass.
    if (! needsSync.exchange (false))
        return;
    if (leadParameter == nullptr || startValues.size() != selectedParameters.size())
        return;

    const float v = leadParameter->getValue();
    for (const auto& control : linkedControls)
    {
        auto* parameter = control.parameter;
        const int selectedIndex = selectedParameters.indexOf (parameter);
        if (parameter == nullptr || parameter == leadParameter || selectedIndex < 0 || parameter->getValue() == v)
            continue;
        float target = v;
        // The offset comes from the snapshot, not from the last pass: with start values of 0.3 for
        // the lead and 0.5 for the follower, a lead of 0.6 gives 0.8, and 0.9 gives 1.1, cut to
        // 1.0. Back at 0.6 the follower returns to 0.8.
        if (relativeMode)
            target = juce::jlimit (0.0f, 1.0f, v + (startValues[selectedIndex] - leadStartValue));
        parameter->setValueNotifyingHost (target);
    }
    if (onSynchronised)
        onSynchronised();
}
} // namespace qv_plugin
