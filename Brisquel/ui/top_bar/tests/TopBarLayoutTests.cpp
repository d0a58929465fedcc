/*
 * Checks computeTopBarLayout, which turns a bar size and the slot specs into a level, its flags
 * and the slot bounds, without making a component. Level 0 gives the slots their full widths,
 * higher levels make more of them compact, and level 5 is reached when even that does not fit. The
 * limits between levels are worked out by required, separately from the function under test.
 */
#include <Brisquel/ui/top_bar/TopBarLayout.h>

#include <gmock/gmock.h>

using bq2::editor::TopBarSlotSpec;
using bq_ui::TopBarLayout;

namespace
{
using Specs = std::array<TopBarSlotSpec, bq_ui::topBarSlotCount>;

/** The standalone bar: brand 176, transport group 176 / 118, utility 128, presets 150 / 100,
    export 90; no mode selector. */
Specs standaloneSpecs()
{
    Specs s;
    // The values are visible, full width, compact width, stretch and the extra gap in front of the
    // slot. Slots not set here take no part in the layout.
    s[0] = { true, 176, 176, false, 0 };
    s[1] = { true, 176, 118, false, 0 };
    s[2] = { true, 128, 128, false, 4 };
    s[6] = { true, 150, 100, false, 0 };
    s[7] = { true, 90, 90, false, 6 };
    return s;
}

// Smallest bar width that holds the visible slots. The 30 is the 14 px left margin plus the 16 px
// right one. Each visible slot adds 8 px; the last has none behind it, and its 8 accounts for the
// additional space between the two groups.
int required (const Specs& s, const std::array<int, 8>& widths)
{
    int sum = 30;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i].visible)
            sum += s[i].gap + widths[i] + 8;
    return sum;
}
} // namespace

TEST (TopBarLayout, levelIsTheFirstThatFitsAtEachWidth)
{
    auto specs = standaloneSpecs();
    specs[5] = { true, 120, 60, false, 8 }; // a mode selector, to reach level 4

    // The limits come to full = 936, noTime = 878, presetCompact = 828 and modeCompact = 768. The
    // zeros belong to invisible slots, which required skips.
    const int full = required (specs, { 176, 176, 128, 0, 0, 120, 150, 90 });        // level 0
    const int noTime = required (specs, { 176, 118, 128, 0, 0, 120, 150, 90 });      // levels 1 and 2
    const int presetCompact = required (specs, { 176, 118, 128, 0, 0, 120, 100, 90 }); // level 3
    const int modeCompact = required (specs, { 176, 118, 128, 0, 0, 60, 100, 90 });    // level 4

    struct Case
    {
        int width, level;
        bool timecode, presetFull, modeFull;
    };
    // Each limit is tried exactly and at 1 px less. Level 2 needs the same width as level 1 here,
    // so level 1 is found first, and at 877 the result goes straight to 3.
    const Case cases[] = {
        { 2000, 0, true, true, true },         { full, 0, true, true, true },
        { full - 1, 1, false, true, true },    { noTime, 1, false, true, true },
        { noTime - 1, 3, false, false, true }, { presetCompact, 3, false, false, true },
        { presetCompact - 1, 4, false, false, false }, { modeCompact, 4, false, false, false },
        { modeCompact - 1, 5, false, false, false },   { 100, 5, false, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        const auto layout = bq_ui::computeTopBarLayout (c.width, 64, specs);
        EXPECT_EQ (layout.level, c.level);
        EXPECT_EQ (layout.showTimecode, c.timecode);
        EXPECT_EQ (layout.presetFull, c.presetFull);
        EXPECT_EQ (layout.modeSelectFull, c.modeFull);
        EXPECT_EQ (layout.slots[1].placement, c.level >= 1 ? TopBarLayout::compact : TopBarLayout::full);
        EXPECT_EQ (layout.slots[6].placement, c.level >= 3 ? TopBarLayout::compact : TopBarLayout::full);
        EXPECT_EQ (layout.slots[5].placement, c.level >= 4 ? TopBarLayout::compact : TopBarLayout::full);
        EXPECT_EQ (layout.slots[3].placement, TopBarLayout::notPlaced);
        if (c.level < 5)
            EXPECT_EQ (layout.slots[7].bounds.getRight(), c.width - 16) << "the right group ends 16 px from the edge";
    }
}

TEST (TopBarLayout, groupsArePlacedWithGapsAndTheSpareWidthBetweenThem)
{
    const auto layout = bq_ui::computeTopBarLayout (1280, 64, standaloneSpecs());
    EXPECT_EQ (layout.slots[0].bounds, juce::Rectangle<int> (14, 0, 176, 64));
    EXPECT_EQ (layout.slots[1].bounds, juce::Rectangle<int> (198, 0, 176, 64));
    EXPECT_EQ (layout.slots[7].bounds, juce::Rectangle<int> (1280 - 16 - 90, 0, 90, 64));
    EXPECT_EQ (layout.slots[6].bounds.getRight() + 8 + 6, layout.slots[7].bounds.getX());

    // A stretching slot takes the spare width instead; the groups then sit side by side.
    auto specs = standaloneSpecs();
    specs[6].stretch = true;
    const auto stretched = bq_ui::computeTopBarLayout (1280, 64, specs);
    // 8 px after slot 1, 8 between the groups and slot 2's own gap of 4 give 374 + 20 = 394. The
    // specs need 800 of the 1280 px, so slot 6 grows by 480 to 630.
    EXPECT_EQ (stretched.slots[2].bounds.getX(), stretched.slots[1].bounds.getRight() + 8 + 8 + 4);
    EXPECT_EQ (stretched.slots[7].bounds.getRight(), 1280 - 16);
    EXPECT_GT (stretched.slots[6].bounds.getWidth(), 150);
}

// The compact widths still need 692 px. The slots are not squeezed any further at 300 and run past
// the right edge.
TEST (TopBarLayout, atTheLastLevelTheSlotsKeepCompactWidthsAndOverflow)
{
    const auto layout = bq_ui::computeTopBarLayout (300, 64, standaloneSpecs());
    EXPECT_EQ (layout.level, 5);
    EXPECT_EQ (layout.slots[1].bounds.getWidth(), 118);
    EXPECT_EQ (layout.slots[6].bounds.getWidth(), 100);
    EXPECT_GT (layout.slots[7].bounds.getRight(), 300);
}
