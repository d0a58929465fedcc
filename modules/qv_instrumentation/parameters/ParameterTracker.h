#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>

namespace qv_instrumentation
{
/** Reports, at most once a second, which parameter of a value-tree state the user changed
    last (event "parameter_change"). parameterChanged may run on the audio thread and only
    writes atomics; the report is made by the timer on the message thread. The state must
    outlive the tracker. */
struct ParameterTracker : public juce::Timer,
                          public juce::AudioProcessorValueTreeState::Listener
{
    explicit ParameterTracker (juce::AudioProcessorValueTreeState& state);
    ~ParameterTracker() override;

    void parameterChanged (const juce::String& parameterId, float newValue) override;
    void timerCallback() override;

    /** The parameter's current value as text; empty for kinds it does not know. */
    juce::String describeValue (const juce::String& parameterId) const;

    std::atomic<bool> pending { false };
    std::atomic<int> lastIndex { -1 };
    std::atomic<bool> onAudioThread { false };
    juce::StringArray parameterIds;
    juce::AudioProcessorValueTreeState& state;
};
} // namespace qv_instrumentation
