#include "EditCurve.h"

#include <algorithm>
#include <cmath>

namespace edit_curve
{
namespace
{
    double rampInProgress (double t, double start, double end)
    {
        if (end <= start)
            return t >= end ? 1.0 : 0.0;

        return std::clamp ((t - start) / (end - start), 0.0, 1.0);
    }

    double rampOutProgress (double t, double start, double end)
    {
        if (end <= start)
            return t >= end ? 0.0 : 1.0;

        return std::clamp (1.0 - (t - start) / (end - start), 0.0, 1.0);
    }

    void addRegionRamp (std::vector<double>& curve, const RegionRamp& region, double t0, double cs, double step)
    {
        if (! region.contributes)
            return;

        const double a = t0 + region.startSeconds;
        const double b = std::max (t0 + region.endSeconds, a);

        double riseStart, riseEnd, fallStart, fallEnd;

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
            const double ti = (double) i * step + cs;

            if (riseStart <= ti && ti <= fallEnd)
                curve[i] += rampedGainDb (ti, region.gainDb, riseStart, riseEnd, fallStart, fallEnd);
        }
    }
} // namespace

double ticksPerSecond (double tempoBpm)
{
    return tempoBpm * 480.0 / 60.0;
}

int gainToValue (double gainDb, double lowDb, double highDb)
{
    const double scaled = (gainDb - lowDb) * 127.0 / (highDb - lowDb);

    if (! std::isfinite (scaled))
        return gainDb >= highDb ? 127 : 0;

    // Clamped before the conversion, so a far-off gain can never overflow the integer.
    return (int) std::trunc (std::clamp (scaled, 0.0, 127.0));
}

double rampedGainDb (double t, double gainDb, double riseStart, double riseEnd, double fallStart, double fallEnd)
{
    const double target = gainDb <= -100.0 ? 0.0 : std::pow (10.0, gainDb / 20.0);
    double amplitude = 1.0;

    if (t < riseStart || t >= fallEnd)
        amplitude = 1.0;
    else if (t < riseEnd)
        amplitude = 1.0 + (target - 1.0) * rampInProgress (t, riseStart, riseEnd);
    else if (t < fallStart)
        amplitude = target;
    else
        amplitude = 1.0 + (target - 1.0) * rampOutProgress (t, fallStart, fallEnd);

    if (amplitude <= 0.0)
        return -100.0;

    return std::max (-100.0, 20.0 * std::log10 (amplitude));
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
