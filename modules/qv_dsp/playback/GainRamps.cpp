/*
 * Computes fade positions and the resulting gain as pure functions of time, holding no state
 * between calls. getRampedGainDb finds the stretch that the time falls in and blends amplitudes,
 * not decibels, between unity and the target.
 */
#include "GainRamps.h"

#include <algorithm>
#include <cmath>

namespace qv_dsp
{
namespace
{
    // A ramp of zero length has no slope: it jumps at its start (0 before, 1 from there on).
    float progress (double time, double start, double end) noexcept
    {
        const auto length = (float) (end - start);
        const auto elapsed = (float) (time - start);
        // The negated test also catches a NaN length, along with a ramp whose end lies before its
        // start.
        if (! (length > 0.0f))
            return elapsed >= 0.0f ? 1.0f : 0.0f;
        return std::clamp (elapsed / length, 0.0f, 1.0f);
    }
} // namespace

float getRampInProgress (double time, double start, double end) noexcept
{
    return progress (time, start, end);
}

float getRampOutProgress (double time, double start, double end) noexcept
{
    const auto length = (float) (end - start);
    if (! (length > 0.0f))
        return time >= start ? 0.0f : 1.0f;
    return std::clamp (1.0f - (float) (time - start) / length, 0.0f, 1.0f);
}

float getRampedGainDb (double time, float gainDb, double rampInStart, double rampInEnd, double rampOutStart, double rampOutEnd) noexcept
{
    const auto g = gainDb > -100.0f ? std::pow (10.0f, gainDb * 0.05f) : 0.0f;
    float value;

    // Tested first, so where the fades overlap the fade-in wins until rampInEnd. Halfway to -6 dB,
    // g is about 0.501, value about 0.751 and the result about -2.5 dB.
    if (time < rampInEnd)
        value = time <= rampInStart ? 1.0f : 1.0f + (g - 1.0f) * progress (time, rampInStart, rampInEnd);
    else if (time < rampOutStart)
        value = g;
    else if (time >= rampOutEnd)
        value = 1.0f;
    else
        value = g + (1.0f - g) * progress (time, rampOutStart, rampOutEnd);

    if (value <= 0.0f)
        return -100.0f;
    return std::max (-100.0f, 20.0f * std::log10 (value));
}
} // namespace qv_dsp
