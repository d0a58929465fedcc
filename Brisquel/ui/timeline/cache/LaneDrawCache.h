#pragma once

#include "ClipSlots.h"

#include <optional>
#include <vector>

namespace bq_ui::timeline
{
struct CurvePoint
{
    double time = 0.0; ///< source seconds
    float value = 0.0f;
};

/** Activity values 0..1 per bucket; bucket k covers [(firstBucket + k) w, (firstBucket + k + 1) w). */
struct ActivityEnvelope
{
    juce::int64 firstBucket = 0;
    double bucketSeconds = 0.0;
    std::vector<float> values;
};

enum class EnvelopeMode
{
    average,
    max,
};

/** A curve at the given resolution: the sample centres while a sample is at least a pixel
    wide, otherwise one averaged point per pixel at its centre. */
std::vector<CurvePoint> resampleCurve (const CurveSegments& segments, double from, double to, double secondsPerPixel);
/** |values| below `floor` count as 0; each bucket is the mean or the maximum over `scale`,
    clamped to 0..1. */
ActivityEnvelope bucketEnvelope (const CurveSegments& segments, double from, double to, double bucketSeconds, EnvelopeMode mode,
                                 float floor, float scale);

struct LaneCacheEntry
{
    int clipIndex = 0;
    juce::int64 clipKey = 0;
    const void* audioIdentity = nullptr;
    double rangeStart = 0.0;
    double rangeEnd = 0.0;
    ActivityEnvelope envelope;
    std::vector<CurvePoint> points;
};

/** What a lane track or the voice marks draw, at the current zoom, for the visible clips and
    one visible length either side, so that scrolling reuses it and only a zoom rebuilds.
    [message thread] */
class LaneDrawCache
{
public:
    struct LaneContent
    {
        int drawKind = 0;
        int laneId = 0;
    };

    void updateForLane (const std::vector<ClipSlot>& slots, const TimeMapping& view, const void* modelIdentity, int laneId,
                        LaneContent content);
    void updateForMarks (const std::vector<ClipSlot>& slots, const TimeMapping& view, const void* modelIdentity, int laneId);
    /** Whether the entry of the slot's clip holds the slot's range: found by the clip's key
        when it has one, else by its index (then only for the same model identity). */
    bool covers (const ClipSlot& slot) const;
    const LaneCacheEntry* entryFor (size_t clipIndex) const;
    const LaneCacheEntry* entryFor (const ClipSlot& slot) const;
    void invalidate() { valid = false; }

    double secondsPerPixel = 0.0;
    bool quantise = false;
    const void* modelIdentity = nullptr;
    std::optional<int> laneId;
    bool valid = false;
    juce::int64 entriesBuilt = 0;
    juce::int64 updates = 0;
    std::vector<LaneCacheEntry> entries;

private:
    template <typename Fill>
    void update (const std::vector<ClipSlot>& slots, const TimeMapping& view, const void* identity, int lane, Fill&& fill);
};
} // namespace bq_ui::timeline
