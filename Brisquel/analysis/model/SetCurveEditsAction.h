#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class AnalysableChunk;

/** One of a chunk's two curve edit lists (0: noise and room, otherwise tone strength),
    undoable. Holds the chunk weakly: once it is gone, perform() and undo() change nothing
    and return false. Never coalesces: each stroke is a step of its own. */
class SetCurveEditsAction : public juce::UndoableAction
{
public:
    SetCurveEditsAction (std::weak_ptr<AnalysableChunk> chunk, int curve, juce::Array<float> oldEdits, juce::Array<float> newEdits);

    bool perform() override;
    bool undo() override;

private:
    bool apply (const juce::Array<float>& values);

    std::weak_ptr<AnalysableChunk> chunk;
    int curve;
    juce::Array<float> oldEdits;
    juce::Array<float> newEdits;
};
