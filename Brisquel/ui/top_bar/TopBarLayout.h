#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace bq2::editor
{
/** How one slot of the top bar takes part in the layout. */
struct TopBarSlotSpec
{
    bool visible = false;
    int fullWidth = 0;
    int compactWidth = 0;
    bool stretch = false;
    int gap = 0; ///< extra space before the slot, beside the 8 px after every slot

    bool operator== (const TopBarSlotSpec&) const = default;
};
} // namespace bq2::editor

namespace bq_ui
{
inline constexpr int topBarSlotCount = 8;

/** A top-bar layout: where each slot goes and how far the bar had to compact. */
struct TopBarLayout
{
    enum Placement : int
    {
        full = 0,
        compact = 1,
        notPlaced = 2
    };

    struct Slot
    {
        int placement = notPlaced;
        juce::Rectangle<int> bounds;
    };

    std::array<Slot, topBarSlotCount> slots;
    int level = 0;
    bool showTimecode = true;
    bool presetFull = true;
    bool modeSelectFull = true;
};

/** Levels drop detail in steps: 1 hides the time read-out (slot 1), 3 compacts the presets
    (slot 6), 4 the mode selector (slot 5); 5 means even that does not fit and the slots run
    past the right edge. */
TopBarLayout computeTopBarLayout (int width, int height,
                                  const std::array<bq2::editor::TopBarSlotSpec, topBarSlotCount>& specs);
} // namespace bq_ui
