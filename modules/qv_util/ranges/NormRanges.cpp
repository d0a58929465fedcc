/*
 * Builds two juce::NormalisableRange objects whose curves are pairs of lambdas, one for each
 * direction. The lambdas capture their constants or their own copy of the sorted points by value,
 * so a returned range does not depend on the call that made it. They ignore the start and end that
 * JUCE passes in and work from the captures alone.
 */
#include "NormRanges.h"

#include <cmath>
#include <limits>
#include <vector>

namespace qv_util
{
juce::NormalisableRange<float> normRangeLinearThenExponential (float start, float knee, float end, float interval)
{
    // The formulas need the knee above the start, because this length divides here and in both
    // lambdas.
    const double linear = (double) knee - (double) start;
    const double ratio = ((double) end - (double) knee) / linear;

    // Slope continuity at the knee needs (e^k - 1) / k == ratio.
    double low = 1.0e-9, high = 700.0;
    // (e^k - 1) / k grows with k, so bisection closes in on a single k. For start 0, knee 1, end 3
    // the ratio is 2 and k settles near 1.256. A ratio below 1 pushes k down to about 1e-9, which
    // is still not zero, so dividing by k works. The upper bound of 700 keeps expm1 within a
    // double.
    for (int i = 0; i < 200; ++i)
    {
        const double mid = 0.5 * (low + high);
        if (ratio > std::expm1 (mid) / mid)
            low = mid;
        else
            high = mid;
    }
    const double k = 0.5 * (low + high);
    const double startD = start, kneeD = knee;

    auto fromProportion = [startD, kneeD, linear, k] (float, float, float p)
    {
        const double pd = p;
        if (pd <= 0.5)
            return (float) (startD + linear * 2.0 * pd);
        // At p = 1 this gives knee + linear * ratio, which is the end. With 0, 1, 3 as above, p =
        // 0.75 gives about 1.70.
        return (float) (kneeD + (linear / k) * std::expm1 ((2.0 * pd - 1.0) * k));
    };

    auto toProportion = [startD, kneeD, linear, k] (float, float, float v)
    {
        const double vd = v;
        if (vd <= kneeD)
            return (float) ((vd - startD) * 0.5 / linear);
        return (float) (0.5 + std::log1p ((vd - kneeD) / (linear / k)) * 0.5 / k);
    };

    juce::NormalisableRange<float> range (start, end, fromProportion, toProportion);
    range.interval = interval;
    return range;
}

juce::NormalisableRange<float> normRangeFromPoints (const juce::Array<juce::Point<float>>& points,
                                                    std::optional<float> interval)
{
    if (points.size() < 2)
        return juce::NormalisableRange<float> (0.0f, 1.0f);

    // Insertion behind an end marker: a stable sort by x that leaves out points whose x
    // is not below the largest finite float (infinite or NaN).
    std::vector<juce::Point<float>> sorted { { std::numeric_limits<float>::max(), 0.0f } };
    for (const auto& p : points)
    {
        for (auto it = sorted.begin(); it != sorted.end(); ++it)
        {
            // The strict comparison places a point behind earlier ones of equal x.
            if (it->x > p.x)
            {
                sorted.insert (it, p);
                break;
            }
        }
    }
    sorted.pop_back();

    if (sorted.size() < 2)
        return juce::NormalisableRange<float> (0.0f, 1.0f);

    auto fromProportion = [sorted] (float, float, float p)
    {
        if (p <= 0.0f || p <= sorted.front().x)
            return sorted.front().y;
        if (p >= 1.0f || p >= sorted.back().x)
            return sorted.back().y;

        // Where two points share an x, the segment ending there is found first: (0, 0), (0.5, 1),
        // (0.5, 2), (1, 3) give 1 at p = 0.5 and values above 2 just past it.
        for (size_t i = 0; i + 1 < sorted.size(); ++i)
        {
            const auto a = sorted[i], b = sorted[i + 1];
            if (a.x <= p && p <= b.x)
            {
                if (b.x <= a.x)
                    return b.y;
                const auto t = (juce::jlimit (a.x, b.x, p) - a.x) / (b.x - a.x);
                return a.y + (b.y - a.y) * t;
            }
        }
        return sorted.back().y;
    };

    auto toProportion = [sorted] (float, float, float v)
    {
        for (size_t i = 0; i + 1 < sorted.size(); ++i)
        {
            const auto a = sorted[i], b = sorted[i + 1];
            if (a.y <= v && v <= b.y)
            {
                // A flat segment has no slope to invert, so its start position is used instead of
                // dividing by zero.
                const auto t = b.y > a.y ? juce::jlimit (0.0f, 1.0f, (v - a.y) / (b.y - a.y)) : 0.0f;
                return a.x + (b.x - a.x) * t;
            }
        }
        // Outside every segment: the end nearest the value.
        const bool rising = sorted.back().y >= sorted.front().y;
        const bool belowStart = rising ? v < sorted.front().y : v > sorted.front().y;
        return belowStart ? sorted.front().x : sorted.back().x;
    };

    juce::NormalisableRange<float> range (sorted.front().y, sorted.back().y, fromProportion, toProportion);
    range.interval = interval.value_or (0.0f);
    return range;
}
} // namespace qv_util
