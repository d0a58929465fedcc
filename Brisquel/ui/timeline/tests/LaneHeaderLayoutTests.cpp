/*
 * Table-driven checks of a lane header: how its title, badge and dot share the width, and which
 * value text and edited mark it shows when several sources are summed.
 */
#include <Brisquel/ui/timeline/view/LaneHeaderLayout.h>

#include <gtest/gtest.h>

using namespace bq_ui::timeline;

TEST (LaneHeaderLayoutTest, nameGivesWayBeforeBadgeAndDot)
{
    struct Case
    {
        const char* what;
        int width;
        bool hearable;
        int name, badgeText;
        bool edited;
        juce::Rectangle<int> title, badge, dot;
    };
    // With a hear button the contents end 64 px before the right edge, without one 40 px, and
    // neighbours are 8 px apart. In the second row that leaves 146 - 16 - 8 - 10 - 8 - 5 = 99 for
    // the title.
    const Case cases[] = {
        { "room for all", 210, true, 80, 10, false, { 16, 0, 81, 44 }, { 105, 0, 10, 44 }, {} },
        { "long name shrinks, badge kept", 210, true, 200, 10, true, { 16, 0, 99, 44 }, { 123, 0, 10, 44 }, { 141, 0, 5, 44 } },
        { "no badge, dot after the name", 210, true, 80, 0, true, { 16, 0, 81, 44 }, {}, { 105, 0, 5, 44 } },
        { "no hear button leaves more room", 210, false, 200, 0, false, { 16, 0, 154, 44 }, {}, {} },
        { "badge squeezed to what is left", 90, true, 80, 10, true, { 16, 0, 0, 44 }, { 24, 0, 2, 44 }, { 34, 0, 0, 44 } },
        { "no room at all", 56, false, 80, 10, false, { 16, 0, 0, 44 }, { 24, 0, 0, 44 }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto layout = layoutLaneHeader (c.width, 44, c.hearable, c.name, c.badgeText, c.edited);
        EXPECT_EQ (layout.title, c.title);
        EXPECT_EQ (layout.hasBadge, c.badgeText > 0);
        // Rows without a badge leave its rectangle as {}, which only fills the place and is not an
        // expected result.
        if (layout.hasBadge)
            EXPECT_EQ (layout.badge, c.badge);
        EXPECT_EQ (layout.hasDot, c.edited);
        if (layout.hasDot)
            EXPECT_EQ (layout.dot, c.dot);
    }
}

TEST (LaneHeaderLayoutTest, summedLanesShowTheTotalsOfEverySource)
{
    LaneModel lane;
    lane.valueText = "3";
    lane.edited = false;
    struct Case
    {
        const char* what;
        std::optional<LaneTotals> totals;
        juce::String laneText, value;
        bool edited;
    };
    // After the first number, the totals hold an edited mark, the summed count if there is one,
    // and whether the sources disagree. A count replaces the lane's text only where the lane shows
    // one; without a count, disagreement blanks the text.
    const Case cases[] = {
        { "one source", std::nullopt, "3", "3", false },
        { "summed count", LaneTotals { 2, true, 7, true }, "3", "7", true },
        { "summed count, lane shows none", LaneTotals { 2, false, 7, false }, "", "", false },
        { "sources disagree without a count", LaneTotals { 3, false, std::nullopt, true }, "-16 LUFS", "", false },
        { "sources agree", LaneTotals { 3, false, std::nullopt, false }, "-16 LUFS", "-16 LUFS", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        lane.valueText = c.laneText;
        const auto* totals = c.totals ? &*c.totals : nullptr;
        EXPECT_EQ (laneHeaderValueText (lane, totals), c.value);
        EXPECT_EQ (laneHeaderEdited (lane, totals), c.edited);
    }
}
