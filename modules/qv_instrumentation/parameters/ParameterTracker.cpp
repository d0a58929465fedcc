/*
 * Condenses parameter changes into at most one event per second. The listener callback stores the
 * parameter's index and the kind of thread, then raises a flag; the timer takes the flag down,
 * looks up the id and sends the event. Changes between two timer calls collapse into the last one.
 */
#include "ParameterTracker.h"

#include "../client/MixpanelTracker.h"

namespace qv_instrumentation
{
ParameterTracker::ParameterTracker (juce::AudioProcessorValueTreeState& stateIn)
    : state (stateIn)
{
    // The list must be complete before the first listener is added, because the callback reads it
    // without a lock.
    for (const auto& child : state.state)
        parameterIds.add (child.getProperty ("id").toString());

    for (const auto& id : parameterIds)
        state.addParameterListener (id, this);

    startTimerHz (1);
}

ParameterTracker::~ParameterTracker()
{
    // Listeners and timer both go before the list is cleared, as their callbacks read it.
    for (const auto& id : parameterIds)
        state.removeParameterListener (id, this);

    stopTimer();
    parameterIds.clear();
}

void ParameterTracker::parameterChanged (const juce::String& parameterId, float)
{
    // parameterIds never changes after construction, so reading it here needs no lock.
    const auto index = parameterIds.indexOf (parameterId, false);
    if (index < 0)
        return;

    lastIndex.store (index);
    onAudioThread.store (! juce::MessageManager::existsAndIsCurrentThread());
    // Raised last, so a timer call that sees the flag also sees this index or a newer one.
    pending.store (true);
}

void ParameterTracker::timerCallback()
{
    // Taken down before the values are read: a change arriving from here on raises it again and is
    // reported by the next call, not lost.
    if (! pending.exchange (false))
        return;

    const auto audioThread = onAudioThread.load();
    const auto index = lastIndex.load();
    if (index < 0 || index >= parameterIds.size())
        return;

    const auto& id = parameterIds[index];
    juce::StringPairArray properties (false);
    properties.set ("param_name", id);
    // This is the value at the time of the report, not the one passed to the callback.
    properties.set ("param_value", describeValue (id));
    properties.set ("thread", audioThread ? "AudioThread" : "MessageThread");
    trackEvent ("parameter_change", properties);
}

juce::String ParameterTracker::describeValue (const juce::String& parameterId) const
{
    // An unknown id gives a null pointer, which fails every cast below and ends in the empty text.
    auto* parameter = state.getParameter (parameterId);

    if (auto* p = dynamic_cast<juce::AudioParameterFloat*> (parameter))
        return juce::String (p->get());

    if (auto* p = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        return p->choices[p->getIndex()];

    if (auto* p = dynamic_cast<juce::AudioParameterBool*> (parameter))
        return static_cast<juce::AudioProcessorParameter*> (p)->getValue() >= 0.5f ? "true" : "false";

    if (auto* p = dynamic_cast<juce::AudioParameterInt*> (parameter))
        return juce::String (p->get());

    return {};
}
} // namespace qv_instrumentation
