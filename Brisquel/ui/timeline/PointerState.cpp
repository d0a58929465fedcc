/*
 * Maps a pointer target to a style number by the kind of its spot alone: the edge plays no part,
 * and a kind not listed gives 0.
 */
#include "PointerState.h"

namespace bq_ui::timeline
{
int laneDrawStyle (const PointerTarget& target)
{
    if (! target.spot.has_value())
        return 1;
    switch (target.spot->kind)
    {
        case SpotKind::Pause: return 3;
        case SpotKind::Breath:
        case SpotKind::Sibilant: return 4;
        case SpotKind::Pop: return 5;
        default: return 0;
    }
}
} // namespace bq_ui::timeline
