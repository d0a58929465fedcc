#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class AnalysableChunk;

/** A chunk's ride (levelling) user edits, undoable; the chunk is analysed again after each
    change. Holds the chunk weakly: once it is gone, perform() and undo() return false. */
class SetRideUserEditsAction : public juce::UndoableAction
{
public:
    SetRideUserEditsAction (std::weak_ptr<AnalysableChunk> chunk, juce::Array<float> oldEdits, juce::Array<float> newEdits);

    bool perform() override;
    bool undo() override;

private:
    bool apply (const juce::Array<float>& values);

    juce::Array<float> oldEdits;
    juce::Array<float> newEdits;
    std::weak_ptr<AnalysableChunk> chunk;
};
