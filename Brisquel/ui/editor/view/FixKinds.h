#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

class AnalysableParameter;
class ParameterSection;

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
inline constexpr int fixKindCount = 8;

/** How a lane is edited: a strength curve drawn on the voice, regions edited one by one,
    or the level ride drawn on the voice. */
enum class LaneEditStyle : int
{
    curve,
    spots,
    ride,
};

struct FixKindInfo
{
    FixKind kind;
    LaneId lane;
    juce::String key;       // also the word stored for seen tips
    juce::String nameKey;   // dotted text key of the display name
    juce::String shortKey;  // dotted text key of the short name
    juce::String colourKey; // design colour name
    std::optional<SpotKind> spotKind;
};

struct LaneInfo
{
    LaneId id;
    juce::String key;
    juce::String nameKey;
    juce::String descriptionKey;
    juce::String colourKey;
    LaneEditStyle editStyle;
    std::vector<FixKind> kinds;
};

/** Both tables in their order; built on first use and never changed. */
const std::vector<FixKindInfo>& getFixKindInfos();
const std::vector<LaneInfo>& getLaneInfos();
/** One row by enum value; a value outside the table answers the first row. */
const FixKindInfo& getFixKindInfo (FixKind kind);
const LaneInfo& getLaneInfo (LaneId lane);
/** The lane's name key. */
juce::String getLaneName (LaneId lane);

/** The processing section behind the fix. */
const ParameterSection& getFixKindSection (FixKind kind);
/** The parameter that switches the fix on and off. */
const AnalysableParameter& getFixKindSwitch (FixKind kind);
/** The listen-mode value that plays this fix alone. */
juce::String getFixKindListenName (FixKind kind);
juce::String getLaneListenName (LaneId lane);
/** The listen name for the spots lane's hear choice; all three kinds when none (or a kind
    of another lane) is given. */
juce::String getSpotsHearListenName (std::optional<FixKind> kind);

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
