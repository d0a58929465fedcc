#pragma once

#include <Brisquel/ui/editor/view/ViewState.h>

#include <optional>

namespace bq_ui::timeline
{
/** What the pointer is over: a spot (or none) and which of its edges (1 start, 2 end, 0 none). */
struct PointerTarget
{
    std::optional<SpotRef> spot;
    int edge = 0;
};

/** The timeline's pointer: its kind (3 while a spot edge is dragged; 1, 2, 4 and 5 are the
    other kinds that map to cursors) and its target. */
struct PointerState
{
    int kind = 0;
    std::optional<PointerTarget> target;
};

/** The cursor style of a target: 1 without a spot, 3 for pauses, 4 for breaths and
    sibilants, 5 for pops. */
int laneDrawStyle (const PointerTarget& target);
} // namespace bq_ui::timeline
