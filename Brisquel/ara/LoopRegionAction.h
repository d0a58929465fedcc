#pragma once

#include <juce_data_structures/juce_data_structures.h>

class LyrAraController;

/** A change of the host's cycle (on/off, start and end in seconds), asked of the host's
    playback controller. The loop as the play-head state shows it is kept for undoing.
    [message thread] */
class LoopRegionAction : public juce::UndoableAction
{
public:
    LoopRegionAction (LyrAraController& controller, bool enabled, double startSeconds, double endSeconds);

    /** False, asking nothing, when the end lies before the start or the host offers no
        playback control. */
    bool perform() override;
    bool undo() override;

private:
    bool apply (bool enabled, double start, double end);

    LyrAraController& controller;
    const bool newEnabled;
    const double newStart, newEnd;
    bool oldEnabled = false;
    double oldStart = 0.0, oldEnd = 0.0;
};
