#pragma once

#include <vector>

/** The edit curve as volume automation: the total gain applied to the voice over time (the
    dynamics curve, the user's curve edits, the levelling gain and the regions' gain ramps),
    mapped to controller values 0..127 between the analysable's automation gain range.

    The inputs are plain values that the exporter reads from the analysis, so that the
    arithmetic stands on its own. [any thread; no shared state] */
namespace edit_curve
{
/** One section region's contribution, gain already resolved (LeftAlone, sibilance reduction). */
struct RegionRamp
{
    /** False for regions without a section and for Dynamics regions: they add nothing. */
    bool contributes = true;
    /** Clean, Dynamics, Gate, Lowend, Mouth Noise: fades inside the region; Breath, Sibilance: outside. */
    bool fadesInside = true;
    /** Seconds from the analysable's start. */
    double startSeconds = 0.0, endSeconds = 0.0;
    float gainDb = 0.0f;
    double fadeInSeconds = 0.0, fadeOutSeconds = 0.0;
};

struct Chunk
{
    /** The chunk's span including its overlaps, in seconds on the region's timeline. */
    double startSeconds = 0.0, endSeconds = 0.0;
    /** One value per 10 ms block of the chunk's audio including overlaps; empty: no events. */
    std::vector<float> dynamicsDb;
    /** The user's edits; missing values count as 0 dB. */
    std::vector<float> editsDb;
    float levellingGainDb = 0.0f;
    /** The analysable's section regions within the chunk's span. */
    std::vector<RegionRamp> regions;
};

/** One active playback region of an analysable. */
struct Placement
{
    /** When the analysable's first sample plays, in seconds on the region's timeline. */
    double startSeconds = 0.0;
    /** AutomationGainRangeStart and AutomationGainRangeEnd. */
    float rangeStartDb = -15.0f, rangeEndDb = 15.0f;
    std::vector<Chunk> chunks;
};

struct Event
{
    /** Time in ticks, not yet rounded. */
    double ticks = 0.0;
    /** Controller 7 value, 0..127. */
    int value = 0;
};

/** 480 ticks per quarter note at `tempoBpm`. */
[[nodiscard]] double ticksPerSecond (double tempoBpm);

/** Gain g in dB to the controller value: (g - low) x 127 / (high - low), truncated toward
    zero and clamped to 0..127. A range with high not above low (or a gain that is not a
    number) gives 127 at or above high and 0 otherwise instead of dividing by zero. */
[[nodiscard]] int gainToValue (double gainDb, double lowDb, double highDb);

/** Every event of every placement, in the order produced (placement, chunk, value). */
[[nodiscard]] std::vector<Event> computeEvents (const std::vector<Placement>& placements, double ticksPerSecond);
} // namespace edit_curve
