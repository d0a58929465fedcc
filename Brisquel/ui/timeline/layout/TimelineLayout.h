#pragma once

#include <Brisquel/ui/timeline/geometry/TimeMapping.h>
#include <Brisquel/ui/timeline/model/TimelineData.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace bq_ui::timeline
{
/** The timeline's grid: a header column, the ruler row, the voice row and one row per lane. */
struct TimelineLayout
{
    static constexpr int headerWidth = 210;
    static constexpr int rulerHeight = 26;
    static constexpr int minimumLaneHeight = 24;
    static constexpr int minimumVoiceHeight = 180;

    juce::Rectangle<int> corner, ruler, voiceHeader, voiceTrack, trackArea;
    std::vector<juce::Rectangle<int>> laneHeaders, laneTracks;
    int laneHeight = 0;
};

/** Lanes shrink (never below 24 px) to leave the voice 180 px; in a small window the lanes
    at the bottom are cut off instead. */
TimelineLayout layoutTimeline (juce::Rectangle<int> bounds, int laneCount, int requestedLaneHeight);

struct SpotHitOptions
{
    /** Without a list every spot counts as selected. */
    std::optional<std::vector<SpotRef>> selected;
    float minimumWidth = 0.0f;

    bool isSelected (const SpotRef& ref) const;
};

enum SpotPart
{
    spotBody = 0,
    spotStartEdge = 1,
    spotEndEdge = 2,
    spotValueHandle = 3,
};

struct SpotHit
{
    SpotRef ref;
    int part = spotBody;
    float distance = 0.0f;
    bool present = false;
};

enum class PointerKind : int
{
    arrow,
    laneHand,
    beam,
    spotHand,
    resizeSides,
    resizeValue,
    loopHand,
};

juce::Rectangle<float> spotSpanRect (const SpotModel& spot, const TimeMapping& mapping, float height);
juce::Rectangle<float> spotBarRect (const SpotModel& spot, const TimeMapping& mapping, float laneHeight);
/** How far the spot is turned down, 0..1 of its kind's depth scale. */
float spotDepth (const SpotModel& spot);
bool spotIsNear (const SpotModel& spot, const TimeMapping& mapping, float x, float margin);
/** The spot bar (or one of its edges) under a point of a spot lane's row. */
SpotHit hitLaneSpot (const LaneModel& lane, const TimeMapping& mapping, float laneHeight, juce::Point<float> p,
                     const SpotHitOptions& options);
/** The spot mark (edge, value handle or body) under a point of the voice row. */
SpotHit hitVoiceSpot (const LaneModel& lane, const TimeMapping& mapping, float voiceHeight, juce::Point<float> p,
                      const SpotHitOptions& options);
float valueHandleY (const SpotModel& spot, float voiceHeight);
float valueForHandleY (SpotKind kind, float y, float voiceHeight);
/** -24 dB for sibilants, -36 dB for pops, -60 dB otherwise. */
float laneFloorDb (SpotKind kind);

PointerKind pointerKindForLaneHit (const SpotHit& hit);
PointerKind pointerKindForVoiceHit (const SpotHit& hit, bool alreadySelected);
juce::MouseCursor cursorFor (PointerKind kind);

/** The lanes whose content differs between two models with the same clips; empty when the
    clips differ (the caller rebuilds everything then). */
std::vector<int> changedLanes (const TimelineModel& before, const TimelineModel& after);
/** 0 no transition, 1 a plain cross-fade, 2 a cross-fade from a snapshot. */
int hearTransitionKind (int oldMode, int newMode, bool targetChanged);
} // namespace bq_ui::timeline
