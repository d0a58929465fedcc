/*
 * Smooths, filters and rate-limits per-frame curves. The functions neither call each other nor
 * share state, so the order is up to the caller; the level-based detector, for instance, puts a
 * running maximum between two Gaussian passes. A curve that is too short, or a setting that
 * switches an operation off, leaves the values as they were.
 */
#include "CurveOperations.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace qv_dsp
{
void smoothGaussianInPlace (std::vector<float>& values, float sigmaFrames, float radiusInSigmas)
{
    const auto n = (int) values.size();
    if (! (sigmaFrames > 0.0f) || n < 2)
        return;

    const auto wantedRadius = std::ceil (sigmaFrames * radiusInSigmas);
    // A radius wider than the curve only repeats mirrored values; bounding it keeps the loop finite.
    const auto radius = std::isfinite (wantedRadius) ? (int) std::clamp (wantedRadius, 1.0f, (float) (4 * n)) : 1;

    std::vector<float> weights ((size_t) (2 * radius + 1));
    float sum = 0.0f;
    for (int k = -radius; k <= radius; ++k)
    {
        const auto w = std::exp (-(float) (k * k) / (2.0f * sigmaFrames * sigmaFrames));
        weights[(size_t) (k + radius)] = w;
        sum += w;
    }
    for (auto& w : weights)
        w /= sum;

    std::vector<float> out ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        float acc = 0.0f;
        for (int k = -radius; k <= radius; ++k)
        {
            // Mirrors with the edge value repeated: for n = 5, index -1 reads 0, -2 reads 1 and 5
            // reads 4. One reflection is not enough when the radius exceeds the curve, so the
            // clamp below pins what is still outside to an end value.
            auto index = i + k;
            if (index < 0)
                index = -index - 1;
            else if (index >= n)
                index = 2 * n - index - 1;
            index = std::clamp (index, 0, n - 1);
            acc += weights[(size_t) (k + radius)] * values[(size_t) index];
        }
        out[(size_t) i] = acc;
    }
    values = std::move (out);
}

std::vector<double> smoothGaussian (const std::vector<double>& values, double sigmaFrames)
{
    const auto n = (int) values.size();
    if (! (sigmaFrames > 0.0) || n < 2)
        return values;

    const auto wantedRadius = 4.0 * sigmaFrames + 0.5;
    // The cast truncates, so the added 0.5 rounds to nearest: sigma 2 gives 8.5 and radius 8. A
    // small sigma can give radius 0, which leaves one weight and returns the values unchanged.
    const auto radius = std::isfinite (wantedRadius) ? (int) std::min (wantedRadius, (double) (4 * n)) : 1;

    std::vector<double> weights ((size_t) (2 * radius + 1));
    double sum = 0.0;
    for (int k = -radius; k <= radius; ++k)
    {
        weights[(size_t) (k + radius)] = std::exp (-0.5 * (double) k * (double) k / (sigmaFrames * sigmaFrames));
        sum += weights[(size_t) (k + radius)];
    }

    // The curve followed by its mirror image repeats every 2n values, so a radius of any width
    // still reads a valid index. For n = 4, index 5 reads 2, and -1 becomes 7 and then reads 0.
    const auto period = 2 * n;
    std::vector<double> out ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        double acc = 0.0;
        for (int k = -radius; k <= radius; ++k)
        {
            auto index = (i + k) % period;
            if (index < 0)
                index += period;
            if (index >= n)
                index = period - index - 1;
            acc += weights[(size_t) (k + radius)] * values[(size_t) index];
        }
        out[(size_t) i] = acc / sum;
    }
    return out;
}

std::vector<float> medianFiltered (const std::vector<float>& values, int length)
{
    if (length < 2 || values.empty())
        return values;
    if (length % 2 == 0)
        ++length;

    const auto n = (int) values.size();
    const auto half = length / 2;
    std::vector<float> window ((size_t) length);
    std::vector<float> out ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        for (int k = -half; k <= half; ++k)
        {
            const auto index = i + k;
            window[(size_t) (k + half)] = index >= 0 && index < n ? values[(size_t) index] : 0.0f;
        }
        // Only the middle element has to be in its sorted place, so a partial ordering is enough.
        // The window is refilled for each frame because this call shuffles it.
        std::nth_element (window.begin(), window.begin() + half, window.end());
        out[(size_t) i] = window[(size_t) half];
    }
    return out;
}

std::vector<double> runningMaximum (const std::vector<double>& values, int halfWidth)
{
    const auto n = (int) values.size();
    if (halfWidth <= 0 || n == 0)
        return values;

    std::vector<double> out ((size_t) n);
    std::deque<int> candidates; // indices whose values decrease from front to back
    int next = 0;
    for (int k = 0; k < n; ++k)
    {
        const auto windowEnd = (int) std::min ((long long) n - 1, (long long) k + halfWidth);
        for (; next <= windowEnd; ++next)
        {
            // A value that is no larger than the new one cannot be the maximum of a later window,
            // since the new one stays in range longer. With 1, 3, 2 and halfWidth 1, the 3 removes
            // the 1 and is the result for all three frames.
            while (! candidates.empty() && ! (values[(size_t) candidates.back()] > values[(size_t) next]))
                candidates.pop_back();
            candidates.push_back (next);
        }
        // The deque cannot run empty here: the last index pushed is windowEnd, which is at least
        // k.
        while ((long long) candidates.front() < (long long) k - halfWidth)
            candidates.pop_front();
        out[(size_t) k] = values[(size_t) candidates.front()];
    }
    return out;
}

void limitSlewRate (std::vector<float>& curve, float attackMs, float releaseMs, float range, float frameMs,
                    bool fallingIsAttack)
{
    if ((attackMs <= 0.0f && releaseMs <= 0.0f) || curve.size() < 2)
        return;

    // A range of 24 with 10 ms and frames of 2.5 ms allows 6 per frame. A time of zero becomes a
    // tiny divisor, so that direction is practically unlimited while the other is still held back.
    const auto attackStep = range / std::max (1.0e-6f, attackMs) * frameMs;
    const auto releaseStep = range / std::max (1.0e-6f, releaseMs) * frameMs;
    for (size_t i = 1; i < curve.size(); ++i)
    {
        // This is the already limited value, so a large jump is spread over as many frames as it
        // needs.
        const auto y = curve[i - 1];
        const auto d = curve[i] - y;
        const auto isAttack = fallingIsAttack ? d < 0.0f : d > 0.0f;
        const auto step = isAttack ? attackStep : releaseStep;
        if (std::abs (d) > step)
            curve[i] = y + (d > 0.0f ? step : -step);
    }
}
} // namespace qv_dsp
