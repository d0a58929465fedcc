/*
 * Converts linearly between times and pixels for one drawing area, and rounds numbers to powers of
 * two.
 */
#include "TimeMapping.h"

#include <cmath>

namespace bq_ui::timeline
{
double TimeMapping::exactX (double time) const
{
    if (! isValid())
        return 0.0;
    return (time - start) / (end - start) * width;
}

int TimeMapping::xForTime (double time) const
{
    return (int) std::round (exactX (time));
}

double TimeMapping::timeForX (double x) const
{
    if (! isValid())
        return start;
    return start + (end - start) * (x / width);
}

std::pair<int, int> TimeMapping::pixelSpan (double from, double to) const
{
    const auto x0 = xForTime (from);
    return { x0, std::max (x0, xForTime (to)) };
}

std::pair<int, int> TimeMapping::pixelSpan (juce::Range<double> range) const
{
    return pixelSpan (range.getStart(), range.getEnd());
}

TimeMapping TimeMapping::shiftedBy (double offset) const
{
    return { start + offset, std::max (end + offset, start + offset), width };
}

int powerOfTwoAtLeast (int n, int cap)
{
    if (n <= 1)
        return 1;
    // 64 bits let p pass the largest int without overflow. The cap applies last, so n = 5 gives 8,
    // but 6 with cap 6.
    juce::int64 p = 1;
    while (p < n)
        p *= 2;
    return (int) std::min<juce::int64> (p, cap);
}

double powerOfTwoAtMost (double x)
{
    // Written as a negation so that NaN is returned unchanged too. For 0.3 the result is 0.25.
    if (! (x > 0.0))
        return x;
    return std::exp2 (std::floor (std::log2 (x)));
}
} // namespace bq_ui::timeline
