#include "FixKinds.h"

namespace bq_ui
{
const std::vector<LaneId>& getShownLanes()
{
    static const std::vector<LaneId> lanes { LaneId::noiseRoom, LaneId::tone,  LaneId::pauses,
                                             LaneId::level,     LaneId::spots, LaneId::mouthClicks };
    return lanes;
}

const std::vector<FixKind>& getKindsOfLane (LaneId lane)
{
    static const std::vector<FixKind> kinds[laneCount] = {
        { FixKind::noiseRoom }, { FixKind::tone }, { FixKind::pauses }, { FixKind::level },
        { FixKind::breaths, FixKind::sibilants, FixKind::pops }, { FixKind::mouthClicks },
    };
    static const std::vector<FixKind> none;
    const auto index = static_cast<int> (lane);
    return index >= 0 && index < laneCount ? kinds[index] : none;
}

FixKind getFixKindOfSpotKind (SpotKind kind)
{
    switch (kind)
    {
        case SpotKind::Breath: return FixKind::breaths;
        case SpotKind::Sibilant: return FixKind::sibilants;
        case SpotKind::Pop: return FixKind::pops;
        case SpotKind::Pause:
        default: return FixKind::pauses;
    }
}

LaneId getLaneOfFixKind (FixKind kind)
{
    switch (kind)
    {
        case FixKind::noiseRoom: return LaneId::noiseRoom;
        case FixKind::tone: return LaneId::tone;
        case FixKind::level: return LaneId::level;
        case FixKind::breaths:
        case FixKind::sibilants:
        case FixKind::pops: return LaneId::spots;
        case FixKind::mouthClicks: return LaneId::mouthClicks;
        case FixKind::pauses:
        default: return LaneId::pauses;
    }
}

LaneId getLaneOfSpotKind (SpotKind kind)
{
    return getLaneOfFixKind (getFixKindOfSpotKind (kind));
}
} // namespace bq_ui
