/*
 * Places curve values and levels vertically inside a row and builds the labelled marks beside it.
 * Each mark builder gets its y from the matching position function, so marks and curve stay
 * aligned. Out-of-range values are clamped to the end of their scale. The integer mappings at the
 * end tie curve kinds to lanes and drawing styles.
 */
#include "LaneScales.h"

#include <Brisquel/ui/widgets/format/ValueFormatters.h>

#include <cmath>

namespace bq_ui::timeline
{
namespace
{
    // p = 0 lies on the lower margin and p = 1 on the upper. With height 100, m is 24 and p = 0.75
    // gives 100 - 24 - 39 = 37.
    float withMargin (float p, float height)
    {
        const auto m = std::min (height / 4.0f, 24.0f);
        return height - m - p * (height - 2.0f * m);
    }

    template <typename YFor, typename LabelFor>
    std::vector<ScaleMark> marksAt (std::initializer_list<float> values, float emphasised, YFor&& yFor, LabelFor&& labelFor)
    {
        std::vector<ScaleMark> marks;
        int index = 0;
        for (auto v : values)
            marks.push_back ({ yFor (v), labelFor (v, index++), v == emphasised });
        return marks;
    }
} // namespace

float levelScaleY (float v, float h, float r)
{
    if (r <= 0.0f)
        r = 12.0f;
    // h / 2 - 30 would turn negative in low rows, so below a height of 120 a quarter of the height
    // takes over. With h = 200 and r = 12, v = 6 gives 100 - 0.5 * 70 = 65.
    const auto halfSpan = std::max (h / 4.0f, h / 2.0f - 30.0f);
    return h / 2.0f - juce::jlimit (-r, r, v) / r * halfSpan;
}

std::vector<ScaleMark> levelScaleMarks (float h, float r)
{
    // Repeats the fallback of levelScaleY because the mark values themselves come from r; with 0
    // all five would coincide.
    if (r <= 0.0f)
        r = 12.0f;
    return marksAt (
        { r, r / 2.0f, 0.0f, -r / 2.0f, -r }, 0.0f, [&] (float v) { return levelScaleY (v, h, r); },
        [] (float v, int)
        {
            if (v > 0.0f)
                return "+" + bq2::widgets::formatRoundedSigned (v);
            if (v < 0.0f)
                return bq2::widgets::formatRoundedSigned (v);
            return bq2::widgets::formatDb (0.0);
        });
}

float levelScaleRange (float m)
{
    // The 0.05 tolerance keeps a tiny overshoot from enlarging the scale: 12.04 still gives 12,
    // while 12.1 gives 18.
    return juce::jlimit (12.0f, 24.0f, 6.0f * std::ceil ((std::abs (m) - 0.05f) / 6.0f));
}

float reductionScaleY (float v, float h)
{
    return withMargin ((juce::jlimit (-60.0f, 0.0f, v) + 60.0f) / 60.0f, h);
}

std::vector<ScaleMark> reductionScaleMarks (float h)
{
    return marksAt (
        { 0.0f, -15.0f, -30.0f, -45.0f, -60.0f }, -30.0f, [&] (float v) { return reductionScaleY (v, h); },
        [] (float v, int)
        {
            if (v == 0.0f)
                return bq2::widgets::formatDb (0.0);
            // reductionScaleY clamps at -60, so the lowest mark also stands for everything below
            // it and gets its own label.
            if (v <= -60.0f)
                return bq2::widgets::formatDecibelsOrInfinity();
            return bq2::widgets::formatRoundedSigned (v);
        });
}

float percentScaleY (float v, float h)
{
    return withMargin (juce::jlimit (0.0f, 100.0f, v) / 100.0f, h);
}

std::vector<ScaleMark> percentScaleMarks (float h)
{
    return marksAt (
        { 100.0f, 75.0f, 50.0f, 25.0f, 0.0f }, 50.0f, [&] (float v) { return percentScaleY (v, h); },
        [] (float v, int i) { return i == 0 ? bq2::widgets::formatPercent (v) : bq2::widgets::formatFixed (v, 0); });
}

float doublePercentScaleY (float v, float h)
{
    return withMargin (juce::jlimit (0.0f, 200.0f, v) / 200.0f, h);
}

std::vector<ScaleMark> doublePercentScaleMarks (float h)
{
    return marksAt (
        { 200.0f, 150.0f, 100.0f, 50.0f, 0.0f }, 100.0f, [&] (float v) { return doublePercentScaleY (v, h); },
        [] (float v, int i) { return i == 0 ? bq2::widgets::formatPercent (v) : bq2::widgets::formatFixed (v, 0); });
}

float decibelRangeY (float v, float bottom, float top, float h)
{
    if (top - bottom <= 0.0f)
        return h;
    return h - juce::jlimit (0.0f, 1.0f, (v - bottom) / (top - bottom)) * h;
}

std::vector<ScaleMark> decibelRangeMarks (float bottom, float top, float h)
{
    const auto span = top - bottom;
    if (span <= 0.0f)
        return {};
    const auto d = span <= 18.0f ? 3.0f : span <= 36.0f ? 6.0f : span <= 72.0f ? 12.0f : 20.0f;
    std::vector<ScaleMark> marks;
    // Starts at the highest multiple of d below the top and leaves out both edges. From -60 to 0
    // the span picks d = 12, which gives -12, -24, -36 and -48.
    for (auto v = d * (std::ceil ((top - 0.01f) / d) - 1.0f); v > bottom + 0.01f; v -= d)
    {
        if (v >= top - 0.01f)
            continue;
        marks.push_back ({ decibelRangeY (v, bottom, top, h),
                           marks.empty() ? bq2::widgets::formatDb (v) : bq2::widgets::formatRoundedSigned (v), false });
    }
    return marks;
}

float curveValueY (int kind, float value, float h, float levelRange)
{
    switch (kind)
    {
        case 0: return levelScaleY (value, h, levelRange);
        case 1: return percentScaleY (value, h);
        case 2: return reductionScaleY (value, h);
        case 3: return doublePercentScaleY (value, h);
        default: return h / 2.0f;
    }
}

// Each default is the middle of its scale, the value its marks emphasise, so curveValueY puts it
// at half the row height.
float curveDefaultValue (int kind)
{
    switch (kind)
    {
        case 1: return 50.0f;
        case 2: return -30.0f;
        case 3: return 100.0f;
        default: return 0.0f;
    }
}

int laneOfCurveKind (int kind)
{
    switch (kind)
    {
        case 1: return 5;
        case 2: return 0;
        case 3: return 1;
        default: return 3;
    }
}

// Inverse of laneOfCurveKind for kinds 0 to 3; a change to one mapping needs the same change in
// the other.
std::optional<int> lanePointerMode (int laneId)
{
    switch (laneId)
    {
        case 3: return 0;
        case 5: return 1;
        case 0: return 2;
        case 1: return 3;
        default: return std::nullopt;
    }
}

int laneDrawKind (int laneId)
{
    switch (laneId)
    {
        case 2:
        case 4: return 1;
        case 3: return 2;
        default: return 0;
    }
}
} // namespace bq_ui::timeline
