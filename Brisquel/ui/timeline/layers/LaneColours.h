#pragma once

#include <Brisquel/ui/editor/view/ViewState.h>

#include <juce_graphics/juce_graphics.h>

namespace bq_ui::timeline
{
/** The theme colour of a lane; `text` for an unknown id. */
juce::Colour laneColour (int laneId);
/** The theme colour of a spot kind; `text` for an unknown kind. */
juce::Colour spotKindColour (int spotKind);
/** The colour of what is heard alone: the spot kind's when the target's fix has one, else the lane's. */
juce::Colour hearTargetColour (const HearTarget& target);
/** How a lane's track shows its content: 0 an activity strip (noise and room, tone, mouth
    clicks), 1 spot items (pauses, spots), 2 the ride curve (level). */
int laneDrawKind (int laneId);
} // namespace bq_ui::timeline
