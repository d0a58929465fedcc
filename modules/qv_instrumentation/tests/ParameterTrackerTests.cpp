/*
 * Exercises ParameterTracker against a real value tree state holding one float, one choice, one
 * bool and one int parameter. Tests change parameters through the host-notifying path, then read
 * the tracker's atomics (pending, lastIndex, onAudioThread) directly. The timer callback is called
 * by hand, so no test waits for a running timer.
 */
#include <qv_instrumentation/qv_instrumentation.h>

#include <gtest/gtest.h>

#include <support/NullAudioProcessor.h>

#include <thread>

using namespace qv_instrumentation;

namespace
{
struct ProcessorWithParameters : qv_test::NullAudioProcessor
{
    ProcessorWithParameters()
        : state (*this, nullptr, "state",
                 { std::make_unique<juce::AudioParameterFloat> ("gain", "Gain", 0.0f, 1.0f, 0.25f),
                   std::make_unique<juce::AudioParameterChoice> ("mode", "Mode", juce::StringArray { "soft", "hard", "auto" }, 0),
                   std::make_unique<juce::AudioParameterBool> ("bypass", "Bypass", false),
                   std::make_unique<juce::AudioParameterInt> ("steps", "Steps", 0, 10, 3) })
    {
    }

    // The id must be one of the four above, because the lookup result is dereferenced without a
    // null check.
    void set (const char* id, float normalised) { state.getParameter (id)->setValueNotifyingHost (normalised); }

    juce::AudioProcessorValueTreeState state;
};
} // namespace

TEST (ParameterTracker, listensToEveryParameterInTheStatesOrder)
{
    ProcessorWithParameters processor;
    ParameterTracker tracker (processor.state);
    juce::StringArray children;
    // The expected order is read from the state's child trees, not from the constructor's list,
    // because lastIndex is an index into exactly this order.
    for (const auto& child : processor.state.state)
        children.add (child["id"].toString());

    EXPECT_EQ (children.size(), 4);
    EXPECT_EQ (tracker.parameterIds, children);
}

TEST (ParameterTracker, onlyTheLastChangeOfASecondIsReported)
{
    ProcessorWithParameters processor;
    ParameterTracker tracker (processor.state);

    EXPECT_FALSE (tracker.pending.load());
    processor.set ("gain", 0.5f);
    processor.set ("bypass", 1.0f);
    processor.set ("mode", 1.0f);

    // There is one slot, not a queue: gain and bypass are overwritten, and only the index of mode
    // is left for the timer.
    EXPECT_TRUE (tracker.pending.load());
    EXPECT_EQ (tracker.lastIndex.load(), tracker.parameterIds.indexOf ("mode"));
    EXPECT_FALSE (tracker.onAudioThread.load());

    tracker.timerCallback();
    EXPECT_FALSE (tracker.pending.load());
    tracker.timerCallback();   // nothing new: no report
    EXPECT_FALSE (tracker.pending.load());

    // An unknown id has no index to store, so it must leave pending untouched.
    tracker.parameterChanged ("not a parameter", 1.0f);
    EXPECT_FALSE (tracker.pending.load());
}

TEST (ParameterTracker, aChangeOffTheMessageThreadCountsAsTheAudioThread)
{
    ProcessorWithParameters processor;
    ParameterTracker tracker (processor.state);

    std::thread audio ([&] { processor.set ("steps", 0.7f); });
    // Joining first ensures the change has been fully delivered before the atomics are read.
    audio.join();

    EXPECT_TRUE (tracker.pending.load());
    EXPECT_EQ (tracker.lastIndex.load(), tracker.parameterIds.indexOf ("steps"));
    EXPECT_TRUE (tracker.onAudioThread.load());

    // The flag describes the latest change only, so a change from the test's own thread clears it
    // again.
    processor.set ("gain", 0.1f);
    EXPECT_FALSE (tracker.onAudioThread.load());
}

TEST (ParameterTracker, valuesAreDescribedByTheirKind)
{
    ProcessorWithParameters processor;
    const ParameterTracker tracker (processor.state);

    struct Case { const char* id; float normalised; const char* text; };
    // Choice and int values are scaled and rounded: mode at 0.4 gives 0.4 * 2 = 0.8, so index 1,
    // "hard". The bool turns true at exactly 0.5.
    const Case cases[] = {
        { "gain", 0.5f, "0.5" },
        { "mode", 1.0f, "auto" },
        { "mode", 0.4f, "hard" },
        { "bypass", 0.0f, "false" },
        { "bypass", 0.5f, "true" },
        { "steps", 0.7f, "7" },
        { "missing", 0.0f, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.normalised));
        if (auto* p = processor.state.getParameter (c.id))
            p->setValueNotifyingHost (c.normalised);
        EXPECT_EQ (tracker.describeValue (c.id), c.text);
    }
}
