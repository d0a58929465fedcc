/*
 * Sums the gains of each chunk in dB and turns the sums into timed controller values. For each
 * chunk, computeEvents first collects the region ramps in one curve through addRegionRamp, then
 * adds dynamics, edits and levelling gain value by value. Each sum passes through gainToValue, and
 * its time is converted to ticks. No state outlives a call.
 */
#include "EditCurve.h"

#include <qv_dsp/playback/GainRamps.h>

#include <algorithm>
#include <cmath>

namespace edit_curve
{
namespace
{
    void addRegionRamp (std::vector<double>& curve, const RegionRamp& region, double t0, double cs, double step)
    {
        if (! region.contributes)
            return;

        const double a = t0 + region.startSeconds;
        // An end before the start is pulled up to the start, so the region becomes a point instead
        // of running backwards.
        const double b = std::max (t0 + region.endSeconds, a);

        double riseStart, riseEnd, fallStart, fallEnd;

        // For a region from 1 s to 2 s with a fade-in of 0.1 s, the rise runs from 1.0 to 1.1
        // inside, but from 0.9 to 1.0 outside.
        if (region.fadesInside)
        {
            riseStart = a;
            riseEnd = a + region.fadeInSeconds;
            fallStart = b - region.fadeOutSeconds;
            fallEnd = b;
        }
        else
        {
            riseStart = a - region.fadeInSeconds;
            riseEnd = a;
            fallStart = b;
            fallEnd = b + region.fadeOutSeconds;
        }

        for (size_t i = 0; i < curve.size(); ++i)
        {
            // Must stay the same formula as in computeEvents, or the ramps shift against the other
            // gains.
            const double ti = (double) i * step + cs;

            if (riseStart <= ti && ti <= fallEnd)
                curve[i] += qv_dsp::getRampedGainDb (ti, region.gainDb, riseStart, riseEnd, fallStart, fallEnd);
        }
    }
} // namespace

double ticksPerSecond (double tempoBpm)
{
    return tempoBpm * 480.0 / 60.0;
}

int gainToValue (double gainDb, double lowDb, double highDb)
{
    // With a range of -15 to 15, a gain of 0 dB scales to 63.5 and becomes 63.
    const double scaled = (gainDb - lowDb) * 127.0 / (highDb - lowDb);

    if (! std::isfinite (scaled))
        return gainDb >= highDb ? 127 : 0;

    // Clamped before the conversion, so a far-off gain can never overflow the integer.
    return (int) std::trunc (std::clamp (scaled, 0.0, 127.0));
}

std::vector<Event> computeEvents (const std::vector<Placement>& placements, double ticksPerSecondToUse)
{
    std::vector<Event> events;

    for (const auto& placement : placements)
    {
        for (const auto& chunk : placement.chunks)
        {
            const auto n = chunk.dynamicsDb.size();

            if (n == 0)
                continue;

            const double cs = chunk.startSeconds;
            const double step = (chunk.endSeconds - cs) / (double) n;

            std::vector<double> regionCurve (n, 0.0);

            for (const auto& region : chunk.regions)
                addRegionRamp (regionCurve, region, placement.startSeconds, cs, step);

            for (size_t i = 0; i < n; ++i)
            {
                const double edit = i < chunk.editsDb.size() ? (double) chunk.editsDb[i] : 0.0;
                const double gain = (double) chunk.dynamicsDb[i] + edit + (double) chunk.levellingGainDb + regionCurve[i];
                const double ti = (double) i * step + cs;

                events.push_back ({ ti * ticksPerSecondToUse,
                                    gainToValue (gain, placement.rangeStartDb, placement.rangeEndDb) });
            }
        }
    }

    return events;
}
} // namespace edit_curve
