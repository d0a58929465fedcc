/*
 * Draws curves given as time and value points, either in one colour or split by sign with a fill
 * towards a baseline. Both drawing functions first cut the points to the visible pixels and map
 * time to x, then turn values into y through the mapping or function they are given. The points
 * must be sorted by time, since the cut is a binary search. Fewer than two usable points draw
 * nothing.
 */
#include "SignedCurve.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/timeline/geometry/LaneScales.h>

#include <cmath>

namespace bq_ui::timeline
{
using bq2::theme::Palette;

namespace
{
    const juce::Colour cutColour { 0xffea665f };

    struct Mapped
    {
        float x, v;
    };

    std::vector<Mapped> mappedVisible (const std::vector<CurvePoint>& points, const TimeMapping& mapping, int pixelStart, int pixelEnd,
                                       float lineWidth)
    {
        const auto [a, b] = visiblePoints (points, mapping, pixelStart, pixelEnd, lineWidth);
        std::vector<Mapped> mapped;
        mapped.reserve (b - a);
        // Non-finite values are dropped here so that they never reach a path. The line then runs
        // straight between the neighbours of the dropped point.
        for (auto i = a; i < b; ++i)
            if (std::isfinite (points[i].value))
                mapped.push_back ({ (float) mapping.exactX (points[i].time), points[i].value });
        return mapped;
    }
} // namespace

const CurveStyle& curveStyle()
{
    static const CurveStyle style;
    return style;
}

float CurveYMapping::y (float value) const
{
    if (voiceForm)
        return levelScaleY (value, height, range);
    // A range of zero or less falls back to 12, which also avoids dividing by zero. Values beyond
    // the range stay at its edge. With centre 22, range 12 and span 17, a value of 6 gives 22 -
    // 8.5 = 13.5.
    const auto r = range > 0.0f ? range : 12.0f;
    return centreY - juce::jlimit (-r, r, value) / r * span;
}

std::pair<size_t, size_t> visiblePoints (const std::vector<CurvePoint>& points, const TimeMapping& mapping, int pixelStart, int pixelEnd,
                                         float lineWidth)
{
    // The margin covers the stroke's own width: a 2 px line over pixels 0 to 100 looks up the
    // times at -3 and 103.
    const auto t0 = mapping.timeForX (pixelStart - (lineWidth + 1.0f));
    const auto t1 = mapping.timeForX (pixelEnd + lineWidth + 1.0f);
    const auto byTime = [] (const CurvePoint& p, double t) { return p.time < t; };
    auto a = (size_t) (std::lower_bound (points.begin(), points.end(), t0, byTime) - points.begin());
    auto b = (size_t) (std::lower_bound (points.begin(), points.end(), t1, byTime) - points.begin());
    // Points outside the view are kept on both sides, or the segments crossing its edges would be
    // missing. The min stops the unsigned index from wrapping below 0, and the next line stops at
    // the end of the list.
    a -= std::min<size_t> (2, a);
    b += std::min<size_t> (2, points.size() - b);
    return { a, b };
}

void drawSignedCurve (juce::Graphics& g, const std::vector<CurvePoint>& points, const TimeMapping& mapping, int pixelStart, int pixelEnd,
                      float baselineY, float lineWidth, float fillAlpha, float alpha, const CurveYMapping& map)
{
    const auto mapped = mappedVisible (points, mapping, pixelStart, pixelEnd, lineWidth);
    if (mapped.size() < 2)
        return;

    if (! curveStyle().splitLineColours)
    {
        juce::Path line;
        line.preallocateSpace ((int) mapped.size() * 3 + 8);
        line.startNewSubPath (mapped[0].x, map.y (mapped[0].v));
        for (size_t i = 1; i < mapped.size(); ++i)
            line.lineTo (mapped[i].x, map.y (mapped[i].v));
        g.setColour (Palette::textSecondary.withAlpha (alpha));
        g.strokePath (line, juce::PathStrokeType (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return;
    }

    // runs of one sign; neighbouring runs share their boundary point
    struct Run
    {
        std::vector<Mapped> points;
        bool positive;
    };
    std::vector<Run> runs;
    // Leading zeros take the sign of the first non-zero value, so they do not open a run of their
    // own. A curve of zeros only counts as positive.
    auto positive = true;
    for (auto& p : mapped)
        if (p.v != 0.0f)
        {
            positive = p.v > 0.0f;
            break;
        }
    runs.push_back ({ { mapped[0] }, positive });
    for (size_t i = 1; i < mapped.size(); ++i)
    {
        const auto& next = mapped[i];
        const auto& previous = mapped[i - 1];
        // A zero never ends a run; it joins the current one. For 2, 0, -2 the first run holds 2
        // and 0, and the second starts at that same zero point.
        if (next.v != 0.0f && (next.v > 0.0f) != runs.back().positive)
        {
            Mapped boundary = previous;
            if (previous.v != 0.0f)
            {
                // The crossing by linear interpolation: from 3 at x 10 to -1 at x 20 it is 10 + 3
                // / 4 * 10 = 17.5. The two values have opposite signs here, so the divisor is not
                // zero.
                boundary = { previous.x + previous.v / (previous.v - next.v) * (next.x - previous.x), 0.0f };
                runs.back().points.push_back (boundary);
            }
            runs.push_back ({ { boundary }, next.v > 0.0f });
        }
        runs.back().points.push_back (next);
    }

    // Index 0 collects the positive runs and index 1 the negative ones, so each sign is filled and
    // stroked as one path.
    juce::Path fills[2], lines[2];
    for (auto& run : runs)
    {
        auto& fill = fills[run.positive ? 0 : 1];
        auto& line = lines[run.positive ? 0 : 1];
        // Each fill starts and ends on the baseline. The caller's baseline has to be the y that
        // the map gives for 0, or the fills would not close at the crossings.
        fill.startNewSubPath (run.points.front().x, baselineY);
        line.startNewSubPath (run.points.front().x, map.y (run.points.front().v));
        for (size_t k = 0; k < run.points.size(); ++k)
        {
            const auto y = map.y (run.points[k].v);
            fill.lineTo (run.points[k].x, y);
            if (k > 0)
                line.lineTo (run.points[k].x, y);
        }
        fill.lineTo (run.points.back().x, baselineY);
        fill.closeSubPath();
    }

    const juce::Colour colours[] = { Palette::fixLevel, cutColour };
    if (fillAlpha > 0.0f)
        for (int s = 0; s < 2; ++s)
        {
            g.setColour (colours[s].withAlpha (alpha * fillAlpha));
            g.fillPath (fills[s]);
        }
    for (int s = 0; s < 2; ++s)
    {
        g.setColour (colours[s].withAlpha (alpha));
        // Butt ends let two runs meet at their shared crossing; rounded ones would reach into the
        // other colour.
        g.strokePath (lines[s], juce::PathStrokeType (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }
}

void drawPlainCurve (juce::Graphics& g, const std::vector<CurvePoint>& points, const TimeMapping& mapping, int pixelStart, int pixelEnd,
                     float lineWidth, juce::Colour colour, const std::function<float (float)>& yOf)
{
    const auto mapped = mappedVisible (points, mapping, pixelStart, pixelEnd, lineWidth);
    if (mapped.size() < 2)
        return;
    juce::Path line;
    line.startNewSubPath (mapped[0].x, yOf (mapped[0].v));
    for (size_t i = 1; i < mapped.size(); ++i)
        line.lineTo (mapped[i].x, yOf (mapped[i].v));
    g.setColour (colour);
    g.strokePath (line, juce::PathStrokeType (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace bq_ui::timeline
