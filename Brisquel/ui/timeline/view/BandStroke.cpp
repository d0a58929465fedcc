/*
 * Turns a pointer drag into a band-shaped change of a correction curve and works out what that
 * change does to the curve's values. A stroke runs through begin, optionally prepareSmoothing,
 * then drag and finish; begin clears the smoothing, so preparing has to come after it. The
 * resulting band either adds a weighted strength or scales the distance to a weighted mean, and
 * both ways use the same bump and the same curve limits. The ride's display range is derived here
 * too, with a stroke in progress counted in.
 */
#include "BandStroke.h"

#include <Brisquel/ui/timeline/geometry/LaneScales.h>

#include <algorithm>
#include <cmath>

namespace bq_ui::timeline
{
// With a width of 2, a distance of 0 gives 1, 0.5 gives 0.5, and 1 or more gives 0. A zero or
// negative width gives 0 before it can become a divisor.
double raisedCosine (double d, double w)
{
    if (w / 2.0 <= 0.0)
        return 0.0;
    const auto u = std::abs (d) / (w / 2.0);
    return u >= 1.0 ? 0.0 : (std::cos (u * juce::MathConstants<double>::pi) + 1.0) / 2.0;
}

std::optional<juce::Range<float>> curveLimits (int curve)
{
    switch (curve)
    {
        case 1: return juce::Range<float> (0.0f, 100.0f);
        case 2: return juce::Range<float> (-60.0f, 0.0f);
        case 3: return juce::Range<float> (0.0f, 200.0f);
        default: return std::nullopt;
    }
}

// For curves 1 to 3 this is the length of their limits, so one stroke can take a value from one
// end to the other.
float curveLargestStrength (int curve)
{
    switch (curve)
    {
        case 1: return 100.0f;
        case 2: return 60.0f;
        case 3: return 200.0f;
        default: return 24.0f;
    }
}

float curveStrengthStep (int curve)
{
    return curve == 0 ? 0.1f : 1.0f;
}

namespace
{
    float clampToCurve (int curve, float v)
    {
        if (const auto limits = curveLimits (curve))
            return limits->clipValue (v);
        return v;
    }

    float curveSpan (int curve, float rideRange)
    {
        if (const auto limits = curveLimits (curve))
            return limits->getLength();
        // A curve without limits is shown from -rideRange to +rideRange.
        return 2.0f * rideRange;
    }
} // namespace

float clampCurveValue (int curve, float base, float delta)
{
    return clampToCurve (curve, base + delta);
}

// The part of the delta that survives the limits: on curve 1 a base of 90 and a delta of 20 give
// 10. Without a base the delta comes back unclamped.
float clampCurveDelta (int curve, std::optional<float> base, float delta)
{
    return base.has_value() ? clampToCurve (curve, *base + delta) - *base : delta;
}

float curvePixelsPerUnit (int curve, float h, float rideRange)
{
    const auto span = curveSpan (curve, rideRange);
    if (span <= 0.0f)
        return 0.0f;
    const auto bottom = curveLimits (curve) ? curveLimits (curve)->getStart() : -rideRange;
    // Y grows downwards, so the bottom value's y minus the top value's y makes the slope positive.
    return (curveValueY (curve, bottom, h, rideRange) - curveValueY (curve, bottom + span, h, rideRange)) / span;
}

bool BandStroke::Smoothing::operator== (const Smoothing& o) const
{
    return mean == o.mean && amount == o.amount && points == o.points && flat == o.flat;
}

// The band cut to the allowed range: centre 1 and width 4 in a range from 0 to 10 give 0 to 3. The
// end is never before the start, even with a negative width or a band outside the range, so
// callers can test for hi <= lo.
std::pair<double, double> BandStroke::span() const
{
    const auto lo = std::max (rangeStart, centre - width / 2.0);
    const auto hi = std::min (rangeEnd, std::max (centre + width / 2.0, centre - width / 2.0));
    return { lo, std::max (hi, lo) };
}

bool BandStroke::isEmpty() const
{
    const auto [lo, hi] = span();
    if (width <= 0.0 || hi <= lo)
        return true;
    if (smoothing.has_value())
        return smoothing->amount == 0.0f || smoothing->flat || smoothing->points.empty();
    return strength == 0.0f;
}

// Values outside the band are still clamped to the curve's limits. The band includes its start but
// not its end.
float BandStroke::applyTo (double t, float v) const
{
    const auto [lo, hi] = span();
    if (t < lo || t >= hi)
        return clampToCurve (curveIndex, v);
    const auto b = raisedCosine (t - centre, width);
    if (smoothing.has_value())
    {
        const auto a = juce::jlimit (-1.0f, 1.0f, smoothing->amount);
        const auto bb = (float) juce::jlimit (0.0, 1.0, b);
        // Scales the distance to the mean by 1 - bump * amount. With a mean of 2, a value of 6 and
        // a bump of 1, an amount of 0.5 gives 4, 1 gives the mean itself and -1 doubles the
        // distance to give 10.
        return clampToCurve (curveIndex, (1.0f - bb * a) * (v - smoothing->mean) + smoothing->mean);
    }
    return clampToCurve (curveIndex, v + (float) b * strength);
}

// The change at a time, not the resulting value. An additive stroke returns its bump without
// applying the limits; a smoothing one needs the curve's value there, which it interpolates from
// the stored points.
double BandStroke::valueAt (double t) const
{
    const auto [lo, hi] = span();
    if (t < lo || t >= hi)
        return 0.0;
    if (! smoothing.has_value())
        return raisedCosine (t - centre, width) * strength;
    const auto& p = smoothing->points;
    if (p.empty() || t < p.front().first || t > p.back().first)
        return 0.0;
    // Needs the points in ascending time, as smoothingOf leaves them. The check against the last
    // point guarantees a hit; points at equal times are not interpolated, as that would divide by
    // zero.
    const auto it = std::lower_bound (p.begin(), p.end(), t, [] (const auto& point, double x) { return point.first < x; });
    auto f = it->second;
    if (it != p.begin() && it->first != std::prev (it)->first)
    {
        const auto& a = *std::prev (it);
        const auto u = (t - a.first) / (it->first - a.first);
        f = (float) (a.second + (it->second - a.second) * u);
    }
    return applyTo (t, f) - f;
}

float BandStroke::maxAbsInBand (const CurveSegments& ride) const
{
    const auto [lo, hi] = span();
    float largest = 0.0f;
    for (const auto& segment : ride)
    {
        if (segment.step <= 0.0)
            continue;
        // Limited before the cast, since a band that starts ahead of the segment gives a negative
        // index.
        const auto first = (size_t) juce::jlimit (0.0, (double) segment.values.size(), std::floor ((lo - segment.start) / segment.step));
        for (auto i = first; i < segment.values.size(); ++i)
        {
            const auto t = segment.start + ((double) i + 0.5) * segment.step;
            if (t >= hi)
                break;
            // The first index can still lie too early, because samples sit at the middle of their
            // step: with lo = 0.17 and a step of 0.1 it is 1, whose centre is 0.15.
            if (t >= lo)
                largest = std::max (largest, std::abs (applyTo (t, segment.values[i])));
        }
    }
    return largest;
}

bool BandStroke::operator== (const BandStroke& o) const
{
    return curveIndex == o.curveIndex && clipIndex == o.clipIndex && centre == o.centre && width == o.width && strength == o.strength
           && rangeStart == o.rangeStart && rangeEnd == o.rangeEnd && smoothing == o.smoothing;
}

std::optional<BandStroke::Smoothing> smoothingOf (const CurveSegments& segments, double c, double w, double rangeStart, double rangeEnd)
{
    BandStroke band;
    band.centre = c;
    band.width = w;
    band.rangeStart = rangeStart;
    band.rangeEnd = rangeEnd;
    const auto [lo, hi] = band.span();
    if (hi <= lo)
        return std::nullopt;

    BandStroke::Smoothing s;
    double sum = 0.0, total = 0.0;
    std::vector<double> weights;
    for (const auto& segment : segments)
    {
        const auto n = (double) segment.values.size();
        if (segment.step <= 0.0 || segment.values.empty())
            continue;
        const auto i0 = (size_t) juce::jlimit (0.0, n, std::floor ((lo - segment.start) / segment.step));
        const auto i1 = (size_t) juce::jlimit (0.0, n, std::ceil ((hi - segment.start) / segment.step));
        for (auto i = i0; i < i1; ++i)
        {
            const auto t = segment.start + ((double) i + 0.5) * segment.step;
            if (t < lo || t >= hi)
                continue;
            const auto weight = raisedCosine (t - c, w);
            s.points.push_back ({ t, segment.values[i] });
            weights.push_back (weight);
            sum += segment.values[i] * weight;
            total += weight;
        }
    }
    if (s.points.empty() || total <= 0.0)
        return std::nullopt;
    s.mean = (float) (sum / total);
    s.flat = true;
    // Has to run before the sort, while weights and points still share their indices. Points
    // without weight don't count, as smoothing can't move them.
    for (size_t i = 0; i < s.points.size(); ++i)
        if (weights[i] > 0.0 && std::abs (s.points[i].second - s.mean) > 1e-4f)
            s.flat = false;
    std::sort (s.points.begin(), s.points.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    return s;
}

void BrushStroke::begin (const BrushTarget& t, juce::Point<float> p)
{
    target = t;
    pressPoint = p;
    moved = false;
    smoothing.reset();
    shape.reset();
    pressTime = t.mapping.isValid() ? juce::jlimit (t.rangeStart, t.rangeEnd, t.mapping.timeForX (p.x)) : 0.0;
}

void BrushStroke::prepareSmoothing (const CurveSegments& segments)
{
    smoothing = smoothingOf (segments, pressTime, target.bandWidth, target.rangeStart, target.rangeEnd);
    // An empty, flat smoothing keeps this a smoothing stroke that changes nothing; without it the
    // drag would add strength instead.
    if (! smoothing.has_value())
        smoothing = BandStroke::Smoothing { 0.0f, 0.0f, {}, true };
}

std::optional<BandStroke> BrushStroke::drag (juce::Point<float> p)
{
    if (! moved)
    {
        // The dead zone applies only until it is first left; after that, a drag back near the
        // press still gives a shape.
        if (p.getDistanceFrom (pressPoint) < 3.0f)
            return std::nullopt;
        moved = true;
    }
    const auto curve = target.curve;
    const auto slope = curvePixelsPerUnit (curve, target.rowHeight, target.rideRange);
    BandStroke s;
    s.curveIndex = curve;
    s.clipIndex = target.clipIndex;
    // The band stays centred on the press; sideways movement doesn't shift it.
    s.centre = pressTime;
    s.width = target.bandWidth;
    s.rangeStart = target.rangeStart;
    s.rangeEnd = target.rangeEnd;
    const auto rise = pressPoint.y - p.y;
    if (smoothing.has_value())
    {
        // The ride reaches the full amount over half its displayed span, the other curves over
        // their whole span. With a ride range of 12 and 2 px per dB that is 24 px, so a rise of 6
        // px gives 0.25.
        const auto r = curve == 0 ? target.rideRange : curveSpan (curve, target.rideRange);
        s.smoothing = smoothing;
        s.smoothing->amount = slope * r <= 0.0f ? 0.0f : std::round (juce::jlimit (-1.0f, 1.0f, rise / (slope * r)) * 100.0f) / 100.0f;
    }
    else if (slope > 0.0f)
    {
        const auto largest = curveLargestStrength (curve);
        const auto step = curveStrengthStep (curve);
        // Limited first, then rounded to the curve's step: on the ride at 4 px per dB, a rise of
        // 9.5 px is 2.375 and becomes 2.4.
        s.strength = std::round (juce::jlimit (-largest, largest, rise / slope) / step) * step;
    }
    shape = s;
    return shape;
}

std::optional<BandStroke> BrushStroke::finish (juce::Point<float> p)
{
    // The release point counts as a last drag, so a stroke brought back to no change sends
    // nothing.
    drag (p);
    if (moved && shape.has_value() && ! shape->isEmpty())
        return shape;
    return std::nullopt;
}

double bandWidthAfterWheel (double width, float dx, float dy, bool smooth, double maximum)
{
    const auto d = std::abs (dx) > std::abs (dy) ? dx : dy;
    if (d == 0.0f)
        return width;
    // A smooth delta of 0.08 equals one notch; otherwise only the sign counts. One notch up takes
    // a width of 100 to about 87, one down to 115.
    const auto steps = smooth ? d / 0.08 : (d > 0.0f ? 1.0 : -1.0);
    return juce::jlimit (8.0, std::max (maximum, 8.0), width * std::pow (1.15, -steps));
}

float rideCurveMaxAbs (const ViewModel& vm)
{
    float largest = 0.0f;
    for (const auto& segment : vm.curveOfId (0))
        for (auto v : segment.values)
            if (std::isfinite (v))
                largest = std::max (largest, std::abs (v));
    return largest;
}

// Takes the larger of the curves as they are and the stroke's outcome, so a stroke can widen the
// range but not narrow it while it is drawn.
float rideDisplayRange (const TimelineModel& model, const BandStroke* stroke)
{
    float a = 0.0f;
    for (const auto& clip : model.clips)
        if (clip.viewModel != nullptr)
            a = std::max (a, rideCurveMaxAbs (*clip.viewModel));
    if (stroke != nullptr && stroke->curveIndex == 0 && juce::isPositiveAndBelow (stroke->clipIndex, (int) model.clips.size()))
        if (const auto& vm = model.clips[(size_t) stroke->clipIndex].viewModel)
            a = std::max (a, stroke->maxAbsInBand (vm->curveOfId (0)));
    return levelScaleRange (a);
}
// Unlike isEmpty, this ignores the amount: a smoothing stroke still at 0 has something to smooth
// if its points differ.
bool BandStrokeShape::hasNothingToSmooth() const
{
    return stroke.smoothing.has_value() && (stroke.smoothing->flat || stroke.smoothing->points.empty());
}

} // namespace bq_ui::timeline
