/*
 * Splits a lane header's width between name, badge and dot, and picks the value text and edited
 * flag from the summed totals where there are any. Widths come out of a shrinking remainder, so a
 * narrow header loses the name first, then the dot, and the badge last.
 */
#include "LaneHeaderLayout.h"

namespace bq_ui::timeline
{
juce::String laneHeaderValueText (const LaneModel& lane, const LaneTotals* totals)
{
    if (totals == nullptr)
        return lane.valueText;
    if (totals->count.has_value() && lane.valueText.isNotEmpty())
        return juce::String (*totals->count);
    if (totals->valueTextDiffers && ! totals->count.has_value())
        return {};
    return lane.valueText;
}

bool laneHeaderEdited (const LaneModel& lane, const LaneTotals* totals)
{
    return totals != nullptr ? totals->edited : lane.edited;
}

LaneHeaderLayout layoutLaneHeader (int w, int h, bool hearable, int nameWidth, int badgeTextWidth, bool edited)
{
    LaneHeaderLayout layout;
    const auto room = w - (hearable ? 64 : 40);
    const auto badge = badgeTextWidth > 0 ? badgeTextWidth + 8 : 0;
    const auto dot = edited ? 13 : 0;
    const auto left = room >= 17 ? room - 16 : 0;
    // With w 200, hearable, a badge text of 30 and the dot, left is 120 and the name gets at most
    // 120 - 13 - 38 = 69.
    const auto title = std::min ({ std::max (0, left - dot - badge), nameWidth + 1, left });
    layout.title = { 16, 0, title, h };

    auto next = title + 16;
    auto rest = left - title;
    layout.hasBadge = badge > 0;
    if (layout.hasBadge)
    {
        const auto m = std::min (rest, badge);
        layout.badge = { title + 24, 0, m >= 9 ? m - 8 : 0, h };
        next = title + 16 + m;
        rest -= m;
    }
    layout.hasDot = dot > 0;
    if (layout.hasDot)
    {
        const auto n = std::min (rest, dot);
        layout.dot = { next + 8, 0, n >= 9 ? n - 8 : 0, h };
    }
    return layout;
}
} // namespace bq_ui::timeline
