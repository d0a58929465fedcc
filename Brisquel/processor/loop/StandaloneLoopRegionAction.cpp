/*
 * An undoable change of the standalone loop: it keeps the loop's old and new state and hands one
 * or the other to the controller. The old state is read on construction, so the action must be
 * made before the loop changes.
 */
#include "StandaloneLoopRegionAction.h"

#include <Brisquel/standalone/controller/StandaloneController.h>

#include <qv_dsp/playback/PlayHeadState.h>

#include <cmath>

StandaloneLoopRegionAction::StandaloneLoopRegionAction (StandaloneController* c, bool enabled, double startSeconds,
                                                        double endSeconds)
    : controller (c), newStart (startSeconds), newEnd (endSeconds), newEnabled (enabled)
{
    if (auto* state = controller != nullptr ? controller->getPlayHeadState() : nullptr)
    {
        // Loop points are stored in quarter notes; a state without a tempo has no usable loop.
        const auto start = state->getLoopStartSeconds();
        const auto end = state->getLoopEndSeconds();
        oldStart = std::isfinite (start) ? start : 0.0;
        oldEnd = std::isfinite (end) ? end : 0.0;
        oldEnabled = state->isLooping.load();
    }
}

// Takes both states as given, for merged actions: reading the play head now would yield the
// already changed loop.
StandaloneLoopRegionAction::StandaloneLoopRegionAction (StandaloneController* c, double os, double oe, bool oen,
                                                        double ns, double ne, bool nen) noexcept
    : controller (c), oldStart (os), oldEnd (oe), newStart (ns), newEnd (ne), oldEnabled (oen), newEnabled (nen)
{
}

StandaloneLoopRegionAction::~StandaloneLoopRegionAction() = default;

bool StandaloneLoopRegionAction::apply (bool enabled, double start, double end)
{
    // An empty loop (start equal to end) is accepted; one from 4 to 2 seconds is refused, and the
    // false result reports that nothing changed.
    if (controller == nullptr || end - start < 0.0)
        return false;
    controller->updateLoop (enabled, start, end);
    return true;
}

bool StandaloneLoopRegionAction::perform()
{
    return apply (newEnabled, newStart, newEnd);
}

bool StandaloneLoopRegionAction::undo()
{
    return apply (oldEnabled, oldStart, oldEnd);
}

// Changing 1-2 to 1-3 and then to 1-4 merges into one action from 1-2 to 1-4, so a single undo
// returns to the first state.
juce::UndoableAction* StandaloneLoopRegionAction::createCoalescedAction (juce::UndoableAction* nextAction)
{
    if (auto* next = dynamic_cast<StandaloneLoopRegionAction*> (nextAction))
        return new StandaloneLoopRegionAction (controller, oldStart, oldEnd, oldEnabled, next->newStart, next->newEnd,
                                               next->newEnabled);
    return nullptr;
}
