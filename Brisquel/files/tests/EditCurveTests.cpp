/*
 * Checks the arithmetic that turns gains in dB into controller values over time. The first two
 * tests pin down the building blocks: the mapping from dB to 0..127 and the region ramp. The
 * others assemble a Placement from chunks and regions, run computeEvents and look at the resulting
 * events by index or by nearest time. Most use 800 ticks per second and chunk values 0.01 s apart,
 * so neighbouring events are 8 ticks apart. With the range of -15 to 15 dB an unchanged gain shows
 * as 63.
 */
#include <Brisquel/files/export/EditCurve.h>
#include <qv_dsp/playback/GainRamps.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace edit_curve;

// The mapping is (gain - low) x 127 / (high - low), cut to a whole number: 0 dB gives 15 x 127 /
// 30 = 63.5, so 63. Clamping has to come before the conversion to int, since -1e300 does not fit
// in one. With low equal to high there is nothing to divide by, so the gain is just compared with
// the end: 127 at it, 0 below it. NaN gives 0.
TEST (EditCurve, gainsMapToControllerValuesWithinTheRange)
{
    struct Case
    {
        const char* name;
        double gain, low, high;
        int expected;
    };

    const Case cases[] = {
        { "range start", -15.0, -15.0, 15.0, 0 },
        { "0 dB", 0.0, -15.0, 15.0, 63 },
        { "range end", 15.0, -15.0, 15.0, 127 },
        { "below the range", -40.0, -15.0, 15.0, 0 },
        { "above the range", 40.0, -15.0, 15.0, 127 },
        { "truncated toward zero", -14.9, -15.0, 15.0, 0 },
        { "wider range halves the swing", 15.0, -30.0, 30.0, 95 },
        { "far below cannot overflow", -1.0e300, -15.0, 15.0, 0 },
        { "empty range, at the end", 3.0, 3.0, 3.0, 127 },
        { "empty range, below", 2.0, 3.0, 3.0, 0 },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), -15.0, 15.0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (gainToValue (c.gain, c.low, c.high), c.expected);
    }
}

TEST (EditCurve, regionRampsRiseAndFallInAmplitude)
{
    struct Case
    {
        const char* name;
        double t, gain, riseStart, riseEnd, fallStart, fallEnd, expected;
    };

    // Ramps are linear in amplitude, not in dB. Halfway to -6 dB the amplitude is (1 + 0.501) / 2
    // = 0.751, about -2.49 dB, where a ramp in dB would give -3.
    const double halfWay = 20.0 * std::log10 (0.5 * (1.0 + std::pow (10.0, -6.0 / 20.0)));

    // Boundary rules: the gain is back at 0 dB exactly at fallEnd, and a rise whose start equals
    // its end has the full gain at that moment instead of dividing by zero. Gains under -100 dB
    // are held at -100.
    const Case cases[] = {
        { "before the rise", -0.5, -6.0, 0.0, 1.0, 2.0, 3.0, 0.0 },
        { "half way up", 0.5, -6.0, 0.0, 1.0, 2.0, 3.0, halfWay },
        { "held", 1.5, -6.0, 0.0, 1.0, 2.0, 3.0, -6.0 },
        { "half way down", 2.5, -6.0, 0.0, 1.0, 2.0, 3.0, halfWay },
        { "after the fall", 3.0, -6.0, 0.0, 1.0, 2.0, 3.0, 0.0 },
        { "silence floors at -100", 1.5, -120.0, 0.0, 1.0, 2.0, 3.0, -100.0 },
        { "zero-length rise is a step", 1.0, -6.0, 1.0, 1.0, 2.0, 3.0, -6.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (qv_dsp::getRampedGainDb (c.t, (float) c.gain, c.riseStart, c.riseEnd, c.fallStart, c.fallEnd), c.expected, 1.0e-5);
    }
}

namespace
{
// Spreads the given number of equal gains over the chunk's time span, so the step is (end - start)
// / values. Zero values make a chunk that has no curve.
Chunk flatChunk (double start, double end, size_t values, float gainDb)
{
    Chunk chunk;
    chunk.startSeconds = start;
    chunk.endSeconds = end;
    chunk.dynamicsDb.assign (values, gainDb);
    return chunk;
}

// Needs at least one event, since it starts from the front one. The strict comparison keeps the
// earlier event in the list on a tie. Probe times in the tests sit on or near the 0.01 s grid, so
// rounding in ticks / ticksPerSec does not pick a wrong neighbour.
double valueAt (const std::vector<Event>& events, double seconds, double ticksPerSec)
{
    // The event closest to the time.
    const Event* best = &events.front();

    for (const auto& e : events)
        if (std::abs (e.ticks / ticksPerSec - seconds) < std::abs (best->ticks / ticksPerSec - seconds))
            best = &e;

    return best->value;
}
} // namespace

TEST (EditCurve, aFlatChunkGivesEvenlySpacedEventsAtTheMiddleValue)
{
    // 100 beats a minute at 480 ticks per beat is 100 / 60 x 480 = 800 ticks per second.
    const double k = ticksPerSecond (100.0);
    ASSERT_EQ (k, 800.0);

    Placement placement;
    placement.chunks.push_back (flatChunk (0.0, 32.0, 3200, 0.0f));
    placement.chunks.push_back (flatChunk (0.0, 0.0, 0, 0.0f)); // no curve yet: no events

    const auto events = computeEvents ({ placement }, k);

    ASSERT_EQ (events.size(), 3200u);

    for (size_t i = 0; i < events.size(); ++i)
    {
        ASSERT_EQ (events[i].value, 63) << i;
        ASSERT_NEAR (events[i].ticks, (double) i * 8.0, 1.0e-6) << i;
    }
}

TEST (EditCurve, editsLevellingAndRangeAddUp)
{
    Placement placement;
    // Each value sums dynamics, edit and levelling: -3 + 3 + 15 = 15 dB where an edit exists, and
    // -3 + 0 + 15 = 12 dB beyond the end of editsDb. A shorter edit list therefore counts as 0 dB,
    // not as an error.
    auto chunk = flatChunk (0.0, 0.04, 4, -3.0f);
    chunk.editsDb = { 3.0f, 3.0f };    // the last two values have no edit
    chunk.levellingGainDb = 15.0f;
    placement.chunks.push_back (chunk);
    placement.rangeStartDb = -30.0f;
    placement.rangeEndDb = 30.0f;

    const auto events = computeEvents ({ placement }, 800.0);

    ASSERT_EQ (events.size(), 4u);
    // 15 dB: (15 + 30) x 127 / 60 = 95.25; 12 dB: 88.9
    EXPECT_EQ (events[0].value, 95);
    EXPECT_EQ (events[1].value, 95);
    EXPECT_EQ (events[2].value, 88);
    EXPECT_EQ (events[3].value, 88);
}

TEST (EditCurve, breathFadesBeforeItsRegionAndGateInsideIt)
{
    const double k = 800.0;

    struct Case
    {
        const char* name;
        bool fadesInside;
        double atBeforeStart, atHalfFadeIn, atStart, atInside;
    };

    // Values: 0 dB = 63; -6 dB -> (9 x 127 / 30) = 38.1 -> 38.
    const double halfFade = 20.0 * std::log10 (0.5 * (1.0 + std::pow (10.0, -6.0 / 20.0)));
    // The halfway gain of about -2.49 dB becomes 12.51 x 127 / 30 = 52.9, so 52. That is clearly
    // apart from both 63 and 38, so a wrong ramp position cannot pass by chance.
    const double halfValue = gainToValue (halfFade, -15.0, 15.0);

    const Case cases[] = {
        { "breath: outside", false, 63, halfValue, 38, 38 },
        { "gate: inside", true, 63, 63, 63, halfValue },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        RegionRamp region;
        region.fadesInside = c.fadesInside;
        region.startSeconds = 1.0;
        region.endSeconds = 2.0;
        region.gainDb = -6.0f;
        region.fadeInSeconds = 0.1;
        region.fadeOutSeconds = 0.1;

        Placement placement;
        auto chunk = flatChunk (0.0, 3.0, 300, 0.0f);
        chunk.regions.push_back (region);
        placement.chunks.push_back (chunk);

        const auto events = computeEvents ({ placement }, k);

        EXPECT_EQ (valueAt (events, 0.8, k), c.atBeforeStart);
        // 0.95 s is the middle of a 0.1 s fade that ends at the region start, so it lies on the
        // ramp only when fades run outside. A gate starts its fade at 1.0 s and is halfway at 1.05
        // s, which the last check reads; for a breath that check reads the held gain at 1.5 s.
        if (! c.fadesInside)
            EXPECT_EQ (valueAt (events, 0.95, k), c.atHalfFadeIn);
        EXPECT_EQ (valueAt (events, 1.0, k), c.atStart);
        EXPECT_EQ (valueAt (events, c.fadesInside ? 1.05 : 1.5, k), c.atInside);
    }
}

TEST (EditCurve, regionsThatDoNotContributeAddNothingAndPlacementShiftsRegions)
{
    // Region times count from the placement's start, while chunk times are already on the
    // timeline. This region thus covers 5 to 6 s, the whole chunk.
    RegionRamp dynamicsRegion;
    dynamicsRegion.contributes = false;
    dynamicsRegion.startSeconds = 0.0;
    dynamicsRegion.endSeconds = 1.0;
    dynamicsRegion.gainDb = -40.0f;

    RegionRamp shifted;
    shifted.fadesInside = true;
    shifted.startSeconds = 0.0; // plays at t0 = 5 s on the timeline
    shifted.endSeconds = 0.5;
    shifted.gainDb = -15.0f;

    Placement placement;
    placement.startSeconds = 5.0;
    auto chunk = flatChunk (5.0, 6.0, 100, 0.0f);
    chunk.regions = { dynamicsRegion, shifted };
    placement.chunks.push_back (chunk);

    const auto events = computeEvents ({ placement }, 800.0);

    // At 5.25 s the shifted region alone already brings the value to 0. The check at 5.75 s is the
    // one that shows the -40 dB region is ignored: it still spans that time, yet the value stays
    // at 63.
    EXPECT_EQ (valueAt (events, 5.25, 800.0), 0);
    EXPECT_EQ (valueAt (events, 5.75, 800.0), 63);
}

TEST (EditCurve, overlappingChunksBothProduceEvents)
{
    Placement placement;
    placement.chunks.push_back (flatChunk (0.0, 31.0, 3100, 0.0f));
    placement.chunks.push_back (flatChunk (29.0, 45.0, 1600, 15.0f));

    const auto events = computeEvents ({ placement }, 800.0);

    ASSERT_EQ (events.size(), 4700u);
    int inOverlapFirst = 0, inOverlapSecond = 0;

    for (const auto& e : events)
    {
        // The shared two seconds hold 2 x 100 values from each chunk. The levels of 0 dB and 15 dB
        // map to 63 and 127, so the value tells which chunk an event came from; neither chunk may
        // be trimmed or blended there.
        if (e.ticks >= 29.0 * 800.0 && e.ticks < 31.0 * 800.0)
            (e.value == 63 ? inOverlapFirst : inOverlapSecond)++;
    }

    EXPECT_EQ (inOverlapFirst, 200);
    EXPECT_EQ (inOverlapSecond, 200);
}
