#pragma once

#include <Brisquel/ui/timeline/model/TimelineData.h>

#include <juce_graphics/juce_graphics.h>

// Where a lane header puts its name, value badge and edited dot beside its controls. The
// name gives way first, the badge keeps at least its text's width while there is room.

namespace bq_ui::timeline
{
struct LaneHeaderLayout
{
    juce::Rectangle<int> title, badge, dot;
    bool hasBadge = false;
    bool hasDot = false;
};

/** The value the badge shows: the summed count over every source, nothing when the sources
    disagree without one, else the lane's own value. */
juce::String laneHeaderValueText (const LaneModel& lane, const LaneTotals* totals);
/** Whether the edited dot shows: edited in any source when summed, else in this one. */
bool laneHeaderEdited (const LaneModel& lane, const LaneTotals* totals);

/** Pixel widths of the name and of the badge text (0 for no badge text) measured in their fonts. */
LaneHeaderLayout layoutLaneHeader (int width, int height, bool hearable, int nameWidth, int badgeTextWidth, bool edited);
} // namespace bq_ui::timeline
