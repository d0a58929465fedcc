#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class AnalysableChunk;

/** A chunk's mouth-noise strength user edits, undoable. Holds the chunk weakly: once it is
    gone, perform() and undo() return false. */
class SetStrengthUserEditsAction : public juce::UndoableAction
{
public:
    SetStrengthUserEditsAction (std::weak_ptr<AnalysableChunk> chunk, juce::Array<float> oldEdits, juce::Array<float> newEdits);

    bool perform() override;
    bool undo() override;

private:
    bool apply (const juce::Array<float>& values);

    juce::Array<float> oldEdits;
    juce::Array<float> newEdits;
    std::weak_ptr<AnalysableChunk> chunk;
};
