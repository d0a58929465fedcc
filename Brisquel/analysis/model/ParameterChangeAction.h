#pragma once

#include <Brisquel/processor/ModelTypes.h>

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class Analysable;
class AnalysableParameter;

/** One parameter value of an Analysable, undoable. Holds the analysable weakly: once it is
    gone, perform() and undo() change nothing and return false. Consecutive changes of one
    parameter with one source in a transaction coalesce into one step. */
class ParameterChangeAction : public juce::UndoableAction
{
public:
    /** Reads the old value from the tree (the parameter's default when absent). */
    ParameterChangeAction (std::weak_ptr<Analysable> analysable, const AnalysableParameter& parameter,
                           juce::ValueTree state, const juce::var& newValue, ParameterChangeSource source);

    bool perform() override;
    bool undo() override;
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* nextAction) override;

    [[nodiscard]] const juce::var& getOldValue() const noexcept { return oldValue; }
    [[nodiscard]] const juce::var& getNewValue() const noexcept { return newValue; }

private:
    bool apply (const juce::var& value);

    juce::var oldValue;
    juce::var newValue;
    juce::ValueTree state;
    std::weak_ptr<Analysable> analysable;
    ParameterChangeSource source;
    const AnalysableParameter* parameter;
    bool analyticsSent = false;
};
