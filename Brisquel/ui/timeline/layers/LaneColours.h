#pragma once

#include <Brisquel/ui/editor/view/ViewState.h>
#include <Brisquel/ui/timeline/geometry/LaneScales.h>

#include <juce_graphics/juce_graphics.h>

namespace bq_ui::timeline
{
/** The theme colour of a lane; `text` for an unknown id. */
juce::Colour laneColour (int laneId);
/** The theme colour of a spot kind; `text` for an unknown kind. */
juce::Colour spotKindColour (int spotKind);
/** The colour of what is heard alone: the spot kind's when the target's fix has one, else the lane's. */
juce::Colour hearTargetColour (const HearTarget& target);

} // namespace bq_ui::timeline
