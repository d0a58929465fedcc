#pragma once

#include <juce_data_structures/juce_data_structures.h>

class StandaloneController;

/** A change of the standalone transport's loop (on/off, start, end in seconds). The old loop
    is read from the controller's play-head state when the action is made. [message thread] */
class StandaloneLoopRegionAction : public juce::UndoableAction
{
public:
    StandaloneLoopRegionAction (StandaloneController* controller, bool enabled, double startSeconds, double endSeconds);
    ~StandaloneLoopRegionAction() override;

    /** False, changing nothing, when the end lies before the start. */
    bool perform() override;
    bool undo() override;
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* nextAction) override;

private:
    StandaloneLoopRegionAction (StandaloneController* controller, double oldStart, double oldEnd, bool oldEnabled,
                                double newStart, double newEnd, bool newEnabled) noexcept;

    bool apply (bool enabled, double start, double end);

    StandaloneController* controller;
    double oldStart = 0.0, oldEnd = 0.0;
    double newStart = 0.0, newEnd = 0.0;
    bool oldEnabled = false, newEnabled = false;
};
