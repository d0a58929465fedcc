#pragma once

#include <juce_graphics/juce_graphics.h>

namespace bq_ui::timeline
{
/** The theme colour of a lane; `text` for an unknown id. */
juce::Colour laneColour (int laneId);
/** The theme colour of a spot kind; `text` for an unknown kind. */
juce::Colour spotKindColour (int spotKind);
} // namespace bq_ui::timeline
