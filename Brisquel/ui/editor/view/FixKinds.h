#pragma once

#include <vector>

namespace bq_ui
{
/** The eight fixes the editor offers, in table order. */
enum class FixKind : int
{
    noiseRoom,
    tone,
    pauses,
    level,
    breaths,
    sibilants,
    pops,
    mouthClicks,
};

/** The kinds of spot the user edits one by one: pauses in the pauses lane, the others in
    the spots lane. */
enum class SpotKind : int
{
    Pause,
    Breath,
    Sibilant,
    Pop,
};

/** The six lanes of the timeline, in the order they are shown. */
enum class LaneId : int
{
    noiseRoom,
    tone,
    pauses,
    level,
    spots,
    mouthClicks,
};

inline constexpr int laneCount = 6;

/** All lanes in table order. */
const std::vector<LaneId>& getShownLanes();
/** The lane's fixes in the lane's order; the spots lane has three. */
const std::vector<FixKind>& getKindsOfLane (LaneId lane);
/** breaths, sibilants or pops for their spot kinds; pauses for Pause and any other value. */
FixKind getFixKindOfSpotKind (SpotKind kind);
LaneId getLaneOfFixKind (FixKind kind);
/** pauses for Pause, spots for the others. */
LaneId getLaneOfSpotKind (SpotKind kind);
} // namespace bq_ui
