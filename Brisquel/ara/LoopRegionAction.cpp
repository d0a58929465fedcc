/*
 * Sends a cycle range and its on/off switch to the host's playback controller, doing and undoing
 * through one checked path that differs only in the stored values passed.
 */
#include "LoopRegionAction.h"

#include "LyrAraController.h"

#include <qv_dsp/playback/PlayHeadState.h>

LoopRegionAction::LoopRegionAction (LyrAraController& owner, bool enabled, double startSeconds, double endSeconds)
    : controller (owner), newEnabled (enabled), newStart (startSeconds), newEnd (endSeconds)
{
    if (auto* state = controller.getPlayHeadState())
    {
        oldEnabled = state->isLooping.load();
        oldStart = state->getLoopStartSeconds();
        oldEnd = state->getLoopEndSeconds();
    }
}

bool LoopRegionAction::perform()
{
    return apply (newEnabled, newStart, newEnd);
}

bool LoopRegionAction::undo()
{
    return apply (oldEnabled, oldStart, oldEnd);
}

bool LoopRegionAction::apply (bool enabled, double start, double end)
{
    auto* host = controller.getHostPlaybackController();
    if (host == nullptr || ! std::isfinite (start) || ! std::isfinite (end) || end < start)
        return false;

    // The host takes a start and a length: a loop from 4 s to 10 s is asked for as 4 and 6.
    host->requestSetCycleRange (start, end - start);
    host->requestEnableCycle (enabled);
    return true;
}
