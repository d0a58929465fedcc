/*
 * Holds the fixed tables that tie fixes, spot kinds and lanes together, and the lookups between
 * them. The tables are function statics, built once and handed out by reference. Row lookups use
 * the enum value as an index, so enum order, row order and the two count constants must change
 * together. Spot kinds reach their lane by way of their fix.
 */
#include "FixKinds.h"

namespace bq_ui
{
const std::vector<LaneId>& getShownLanes()
{
    // Callers index this list with limits taken from laneCount, so it needs exactly that many
    // entries.
    static const std::vector<LaneId> lanes { LaneId::noiseRoom, LaneId::tone,  LaneId::pauses,
                                             LaneId::level,     LaneId::spots, LaneId::mouthClicks };
    return lanes;
}

const std::vector<FixKind>& getKindsOfLane (LaneId lane)
{
    // Entries stand in LaneId order. The order within a lane matters too: the first fix is the one
    // taken when a single fix must stand for the lane.
    static const std::vector<FixKind> kinds[laneCount] = {
        { FixKind::noiseRoom }, { FixKind::tone }, { FixKind::pauses }, { FixKind::level },
        { FixKind::breaths, FixKind::sibilants, FixKind::pops }, { FixKind::mouthClicks },
    };
    static const std::vector<FixKind> none;
    const auto index = static_cast<int> (lane);
    return index >= 0 && index < laneCount ? kinds[index] : none;
}

// The spotKind column of the fix table holds the reverse mapping, so both must agree.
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

// For example, Sibilant becomes sibilants, which lies in the spots lane.
LaneId getLaneOfSpotKind (SpotKind kind)
{
    return getLaneOfFixKind (getFixKindOfSpotKind (kind));
}
} // namespace bq_ui

namespace bq_ui
{
const std::vector<FixKindInfo>& getFixKindInfos()
{
    // The third column is written to the settings file for seen tips, joined by commas. Changing a
    // key makes tips stored under the old word drop out on load, and a key must not contain a
    // comma.
    static const std::vector<FixKindInfo> rows {
        { FixKind::noiseRoom, LaneId::noiseRoom, "noiseRoom", "fix.noiseRoom.name", "fix.noiseRoom.name", "fixNoiseRoom", std::nullopt },
        { FixKind::tone, LaneId::tone, "tone", "fix.tone.name", "fix.tone.name", "fixTone", std::nullopt },
        { FixKind::pauses, LaneId::pauses, "pauses", "fix.pauses.name", "fix.pauses.name", "fixPauses", SpotKind::Pause },
        { FixKind::level, LaneId::level, "level", "fix.level.name", "fix.level.name", "fixLevel", std::nullopt },
        { FixKind::breaths, LaneId::spots, "breaths", "kind.breaths.name", "kind.breaths.short", "fixBreaths", SpotKind::Breath },
        { FixKind::sibilants, LaneId::spots, "sibilants", "kind.sibilants.name", "kind.sibilants.short", "fixSibilants", SpotKind::Sibilant },
        { FixKind::pops, LaneId::spots, "pops", "kind.pops.name", "kind.pops.short", "fixPops", SpotKind::Pop },
        { FixKind::mouthClicks, LaneId::mouthClicks, "mouthClicks", "fix.mouthClicks.name", "fix.mouthClicks.name", "fixMouthClicks", std::nullopt },
    };
    return rows;
}

const std::vector<LaneInfo>& getLaneInfos()
{
    static const std::vector<LaneInfo> rows = []
    {
        std::vector<LaneInfo> lanes {
            { LaneId::noiseRoom, "noiseRoom", "fix.noiseRoom.name", "fix.noiseRoom.description", "fixNoiseRoom", LaneEditStyle::curve, {} },
            { LaneId::tone, "tone", "fix.tone.name", "fix.tone.description", "fixTone", LaneEditStyle::curve, {} },
            { LaneId::pauses, "pauses", "fix.pauses.name", "fix.pauses.description", "fixPauses", LaneEditStyle::spots, {} },
            { LaneId::level, "level", "fix.level.name", "fix.level.description", "fixLevel", LaneEditStyle::ride, {} },
            { LaneId::spots, "spots", "fix.spots.name", "fix.spots.description", "textPrimary", LaneEditStyle::spots, {} },
            { LaneId::mouthClicks, "mouthClicks", "fix.mouthClicks.name", "fix.mouthClicks.description", "fixMouthClicks", LaneEditStyle::curve, {} },
        };
        // Copies the fixes from getKindsOfLane so that the grouping is written down once. That
        // function must not call back into getLaneInfos, since this static is still being built
        // here.
        for (auto& lane : lanes)
            lane.kinds = getKindsOfLane (lane.id);
        return lanes;
    }();
    return rows;
}

const FixKindInfo& getFixKindInfo (FixKind kind)
{
    const auto index = static_cast<int> (kind);
    // Debug builds stop here on a bad value; release builds go on with row 0, so 9 would answer
    // the noiseRoom row.
    jassert (index >= 0 && index < fixKindCount);
    return getFixKindInfos()[static_cast<size_t> (index >= 0 && index < fixKindCount ? index : 0)];
}

const LaneInfo& getLaneInfo (LaneId lane)
{
    const auto index = static_cast<int> (lane);
    jassert (index >= 0 && index < laneCount);
    return getLaneInfos()[static_cast<size_t> (index >= 0 && index < laneCount ? index : 0)];
}

juce::String getLaneName (LaneId lane)
{
    return getLaneInfo (lane).nameKey;
}
} // namespace bq_ui
