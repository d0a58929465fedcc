/*
 * Maps a percentage to a curve value by linear interpolation between points 25 % apart, and rounds
 * doubles to int with halves going outward.
 */
#include "PercentCurve.h"

#include <algorithm>

namespace qv_dsp
{
double PercentCurve::valueAt (double percent) const noexcept
{
    if (percent <= 0.0)
        return 100.0;

    const double p = std::min (percent, 100.0);
    const double xs[] = { 0.0, 25.0, 50.0, 75.0, 100.0 };
    const double ys[] = { 100.0, at25, at50, at75, at100 };

    for (int i = 0; i < 4; ++i)
    {
        if (xs[i] <= p && p <= xs[i + 1])
        {
            if (xs[i + 1] == xs[i])
                return ys[i];
            // With at50 = 80 and at75 = 40, 60 % gives 80 - 40 * 10 / 25 = 64.
            return ys[i] + (ys[i + 1] - ys[i]) * (p - xs[i]) / (xs[i + 1] - xs[i]);
        }
    }

    return at100; // NaN matches no segment
}

int roundHalfAwayFromZero (double x) noexcept
{
    return (int) (x > 0.0 ? x + 0.5 : x - 0.5);
}
} // namespace qv_dsp
