/*
 * Turns slot specifications and a bar size into slot bounds by trying compaction levels from roomy
 * to tight. The first level whose required width fits wins; its spare pixels go to one stretching
 * slot or into the space between slots 1 and 2. The level then decides placements and detail
 * flags.
 */
#include "TopBarLayout.h"

namespace bq_ui
{
namespace
{
constexpr int leftMargin = 14;
constexpr int slotSpacing = 8;
// Covers the left margin of 14, the extra 8 before slot 2, and 8 beyond the spacing that follows a
// slot.
constexpr int fixedSpace = 30;
constexpr int maxLevel = 5;

/** The first level at which each compactable slot takes its compact width. */
int compactFromLevel (int slot)
{
    switch (slot)
    {
        case 1: return 1;
        case 6: return 3;
        case 5: return 4;
        // One past the last level, so these slots keep their full width even at level 5.
        default: return maxLevel + 1;
    }
}

int widthAt (const bq2::editor::TopBarSlotSpec& spec, int slot, int level)
{
    return level >= compactFromLevel (slot) ? spec.compactWidth : spec.fullWidth;
}
} // namespace

TopBarLayout computeTopBarLayout (int width, int height,
                                  const std::array<bq2::editor::TopBarSlotSpec, topBarSlotCount>& specs)
{
    const auto required = [&] (int level) {
        int sum = fixedSpace;
        for (int i = 0; i < topBarSlotCount; ++i)
            if (specs[(size_t) i].visible)
                sum += specs[(size_t) i].gap + widthAt (specs[(size_t) i], i, level) + slotSpacing;
        return sum;
    };

    TopBarLayout layout;
    layout.level = maxLevel;
    // maxLevel is not tested, being the fallback. If required gives 850 at level 0 and 790 at
    // level 1, a bar of 800 gets level 1 and 10 px spare.
    for (int level = 0; level < maxLevel; ++level)
    {
        if (width >= required (level))
        {
            layout.level = level;
            break;
        }
    }

    // At the fallback level the difference can be negative; clamping it keeps a stretching slot
    // from shrinking.
    int spare = juce::jmax (width - required (layout.level), 0);
    int stretchSlot = -1;
    for (int i = 0; i < topBarSlotCount && stretchSlot < 0; ++i)
        if (specs[(size_t) i].visible && specs[(size_t) i].stretch)
            stretchSlot = i;

    int x = leftMargin;
    const auto place = [&] (int i) {
        const auto& spec = specs[(size_t) i];
        if (! spec.visible)
            return;
        auto& slot = layout.slots[(size_t) i];
        slot.placement = layout.level >= compactFromLevel (i) ? TopBarLayout::compact : TopBarLayout::full;
        x += spec.gap;
        const int w = widthAt (spec, i, layout.level) + (i == stretchSlot ? spare : 0);
        slot.bounds = { x, 0, w, height };
        x += w + slotSpacing;
    };

    place (0);
    place (1);
    x += (stretchSlot < 0 ? spare : 0) + slotSpacing;
    for (int i : { 2, 3, 5, 6, 7 })
        place (i);

    layout.showTimecode = layout.level < 1;
    layout.presetFull = layout.level < 3;
    layout.modeSelectFull = layout.level < 4;
    return layout;
}
} // namespace bq_ui
