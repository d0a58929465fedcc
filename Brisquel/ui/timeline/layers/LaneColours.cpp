/*
 * Maps lane ids, spot kinds and hear targets to theme colours; the hear target lookup hands over
 * to one of the other two functions, so a target shares its colour with that lane or spot kind.
 */
#include "LaneColours.h"

#include <Brisquel/ui/theme/Palette.h>

namespace bq_ui::timeline
{
using bq2::theme::Palette;

juce::Colour laneColour (int laneId)
{
    switch (laneId)
    {
        case 0: return Palette::fixNoiseAndRoom;
        case 1: return Palette::fixTone;
        case 2: return Palette::fixPauses;
        case 3: return Palette::fixLevel;
        case 4: return Palette::fixSpots;
        case 5: return Palette::fixMouthClicks;
        default: return Palette::text;
    }
}

juce::Colour hearTargetColour (const HearTarget& target)
{
    // The spot kind goes first because it is more specific; a target without a kind, or whose fix
    // has no spot kind, falls through to the lane.
    if (target.kind.has_value())
        if (const auto spot = getFixKindInfo (*target.kind).spotKind)
            return spotKindColour ((int) *spot);
    return laneColour ((int) target.lane);
}

juce::Colour spotKindColour (int kind)
{
    switch (kind)
    {
        case 0: return Palette::fixPauses;
        case 1: return Palette::fixBreaths;
        case 2: return Palette::fixSibilants;
        case 3: return Palette::fixPops;
        default: return Palette::text;
    }
}
} // namespace bq_ui::timeline
