/*
 * Works out and draws the brush band, base line and value tip over the voice track. hoverPreview
 * and strokePreview turn times and curve values into a BrushPreview in pixels; setPreview stores
 * it and repaints the areas it leaves and enters; paint draws it. tipBox serves both previewArea
 * and paint, so the repainted area matches what is drawn. A change to the drawing that reaches
 * further out must therefore be matched in previewArea, or traces stay on screen.
 */
#include "BrushLayer.h"

#include "LaneColours.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/timeline/geometry/LaneScales.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>

#include <cmath>

namespace bq_ui::timeline
{
using bq2::theme::Palette;
using bq2::text::TextId;

namespace
{
    juce::Font tipFont()
    {
        return bq2::theme::font (10.0f, 600);
    }

    // Cuts the band to the allowed range: for 0 to 10 s, a centre of 0.2 and a width of 1 give 0
    // to 0.7. A band wholly outside shrinks to zero width instead of turning negative. The centre
    // is not cut, so the tip stays with the pointer.
    void setBand (BrushPreview& p, const TimeMapping& mapping, juce::Range<double> allowed, double centre, double width)
    {
        const auto half = width / 2.0;
        const auto start = std::max (allowed.getStart(), centre - half);
        const auto end = std::max (std::min (allowed.getEnd(), centre + half), start);
        p.x0 = (float) mapping.exactX (start);
        p.x1 = std::max ((float) mapping.exactX (end), p.x0);
        p.xCentre = (float) mapping.exactX (centre);
    }

    /** "+", "−" or nothing for the value taken to the nearest integer. */
    juce::String signOf (int rounded)
    {
        return rounded > 0 ? juce::String ("+") : rounded < 0 ? bq2::widgets::minusSign() : juce::String();
    }

    void dashedLine (juce::Graphics& g, int x, int top, int bottom)
    {
        // Dashes of 3 px with gaps of 3 px; the last one is shortened to end at the bottom.
        for (auto y = top; y < bottom; y += 6)
            g.fillRect (x, y, 1, std::min (3, bottom - y));
    }
} // namespace

bool BrushPreview::operator== (const BrushPreview& o) const
{
    // baseY counts only while a base line shows, so a leftover value causes no repaint.
    return curveKind == o.curveKind && x0 == o.x0 && x1 == o.x1 && xCentre == o.xCentre && tip == o.tip && tipY == o.tipY
           && value == o.value && hasBase == o.hasBase && (! hasBase || baseY == o.baseY);
}

juce::Range<float> curveValueRange (int kind)
{
    switch (kind)
    {
        case 1: return { 0.0f, 100.0f };
        case 2: return { -60.0f, 0.0f };
        case 3: return { 0.0f, 200.0f };
        // The widest float range, so that clipValue leaves finite values as they are.
        default: return { std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max() };
    }
}

juce::String strengthTip (int kind, float change)
{
    if (kind != 1 && kind != 2 && kind != 3)
        return bq2::widgets::formatDbRange (change, -std::numeric_limits<double>::infinity());
    // The sign comes from the rounded number and the digits from its absolute value: −2.6 shows a
    // minus and 3, while 0.4 shows 0 without a sign.
    const auto n = (int) std::round (change);
    if (kind == 2)
        return signOf (n) + bq2::widgets::formatDb (std::abs (n));
    const auto value = signOf (n) + bq2::widgets::formatPercent (std::abs (n));
    return bq2::text::format (kind == 1 ? TextId::drawTipSensitivity : TextId::drawTipStrength, { { "value", value } });
}

juce::String smoothTip (const VoiceShape& shape)
{
    if (shape.hasNothingToSmooth())
        return bq2::text::get (TextId::drawTipNothingToSmooth);
    const auto n = (int) std::round (shape.smoothingPercent());
    // Only a negative amount gets a sign here, unlike in strengthTip.
    const auto value = (n < 0 ? bq2::widgets::minusSign() : juce::String()) + bq2::widgets::formatPercent (std::abs (n));
    return bq2::text::format (TextId::drawTipSmooth, { { "value", value } });
}

BrushPreview hoverPreview (int kind, const TimeMapping& mapping, juce::Range<double> allowed, double centre, double width,
                           std::optional<float> current, float height, float levelRange)
{
    // The tip and the base line keep their defaults, so just the band is drawn.
    BrushPreview p;
    p.curveKind = kind;
    setBand (p, mapping, allowed, centre, width);
    p.tipY = curveValueY (kind, current.value_or (curveDefaultValue (kind)), height, levelRange);
    return p;
}

// Places the tip at the value the stroke would leave at its centre, not at the current one.
// Without a current value the curve's default stands in for the position and for the tip's base.
// The shape is read during this call and not kept.
BrushPreview strokePreview (const BrushDragState& drag, std::optional<float> current, float height, float levelRange)
{
    BrushPreview p;
    p.curveKind = drag.curveKind;
    const auto limits = curveValueRange (drag.curveKind);
    auto v = current;
    if (v.has_value() && drag.shape != nullptr)
        v = drag.shape->smooths() ? drag.shape->valueAt (drag.centre, *v) : limits.clipValue (*v + drag.strength);

    setBand (p, drag.laneMapping, drag.allowed, drag.centre, drag.width);
    p.tipY = curveValueY (drag.curveKind, v.value_or (curveDefaultValue (drag.curveKind)), height, levelRange);
    // The base line waits until the stroke has recorded at least one value.
    if (drag.recorded.has_value() && ! drag.recorded->empty())
    {
        p.hasBase = true;
        p.baseY = curveValueY (drag.curveKind, drag.baseValue, height, levelRange);
    }
    if (drag.shape != nullptr)
    {
        if (drag.shape->smooths())
        {
            p.tip = smoothTip (*drag.shape);
        }
        else
        {
            // the change the strength really makes here, after the range limit
            const auto base = current.value_or (curveDefaultValue (drag.curveKind));
            // For kind 1, a base of 95 and a strength of 20 stop at 100, so the tip reports 5.
            p.tip = strengthTip (drag.curveKind, limits.clipValue (base + drag.strength) - base);
            // Holds the full strength, not the limited change, so the colour keeps its direction
            // even where the curve is already at its limit. For smoothing it stays 0.
            p.value = drag.strength;
        }
    }
    return p;
}

juce::Rectangle<float> tipBox (const BrushPreview& p, float W, float H)
{
    const auto w = std::ceil (bq2::theme::textWidth (tipFont(), p.tip)) + 12.0f;
    const auto h = 16.0f;
    // Puts the box above the value, or below it if that would come within 2 px of the top: with
    // tipY at 10, 10 − 20.8 is too high, so it moves to 14.8 and rounds to 15.
    auto y = p.tipY - 1.3f * h;
    if (y < 2.0f)
    {
        y = p.tipY + 0.3f * h;
        y = y < 2.0f ? 2.0f : std::min (y, std::max (H - h - 2.0f, 2.0f));
    }
    else
    {
        y = std::min (y, std::max (H - h - 2.0f, 2.0f));
    }
    y = std::round (y);
    // The inner max keeps the upper limit from falling below the lower one. A tip wider than the
    // layer starts at 2 and runs past the right edge.
    const auto x = juce::jlimit (2.0f, std::max (W - w - 2.0f, 2.0f), std::round (p.xCentre - w / 2.0f));
    return { x, y, w, h };
}

juce::Rectangle<int> previewArea (const BrushPreview& p, float W, float H)
{
    // One extra pixel on each side covers the dashed lines, whose positions are rounded when
    // drawn.
    auto area = juce::Rectangle<float> (p.x0 - 1.0f, 0.0f, p.x1 - p.x0 + 2.0f, H);
    if (p.tip.isNotEmpty())
        area = area.getUnion (tipBox (p, W, H).expanded (1.0f));
    return area.getSmallestIntegerContainer();
}

juce::Colour brushColour (const BrushPreview& p)
{
    // These kinds take their lane's colour whatever the direction; for the rest the sign of the
    // strength decides, and zero gives the plain text colour.
    if (p.curveKind == 1 || p.curveKind == 2 || p.curveKind == 3)
        return laneColour (laneOfCurveKind (p.curveKind));
    if (p.value > 0.0f)
        return Palette::fixLevel;
    if (p.value < 0.0f)
        return juce::Colour (0xffea665f);
    return Palette::text;
}

BrushLayer::BrushLayer()
{
    // Clicks pass through to the components below.
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
}

BrushLayer::~BrushLayer() = default;

void BrushLayer::setPreview (std::optional<BrushPreview> next)
{
    if (next == preview)
        return;
    // The old area is marked before the preview is replaced and the new one after it; without the
    // first, the previous band would remain on screen.
    const auto W = (float) getWidth(), H = (float) getHeight();
    if (preview.has_value())
        repaint (previewArea (*preview, W, H));
    preview = std::move (next);
    if (preview.has_value())
        repaint (previewArea (*preview, W, H));
}

void BrushLayer::paint (juce::Graphics& g)
{
    if (! preview.has_value())
        return;
    const auto& p = *preview;
    const auto r = getLocalBounds();
    const auto c = brushColour (p);

    // A band cut to zero width draws no lines, yet its tip can still appear.
    if (p.x0 != p.x1)
    {
        g.setColour (c.withAlpha (0.06f));
        g.fillRect (juce::Rectangle<float> (p.x0, (float) r.getY(), p.x1 - p.x0, (float) r.getHeight()));
        g.setColour (c.withAlpha (0.6f));
        dashedLine (g, (int) std::round (p.x0), r.getY(), r.getBottom());
        // One pixel to the left, so that the line lies inside the band.
        dashedLine (g, (int) std::round (p.x1) - 1, r.getY(), r.getBottom());
        if (p.hasBase)
        {
            g.setColour (c.withAlpha (0.7f));
            g.fillRect (juce::Rectangle<float> (p.x0, (float) ((int) std::round (p.baseY) + r.getY()), p.x1 - p.x0, 1.0f));
        }
    }

    if (p.tip.isNotEmpty())
    {
        const auto box = tipBox (p, (float) r.getWidth(), (float) r.getHeight()).translated ((float) r.getX(), (float) r.getY());
        g.setColour (Palette::well);
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (c);
        // The outline is stroked around its centre, so half a pixel of inset keeps the 1 px border
        // within the box.
        g.drawRoundedRectangle (
            box.translated (0.5f, 0.5f).withSize (std::max (box.getWidth() - 1.0f, 0.0f), std::max (box.getHeight() - 1.0f, 0.0f)), 4.0f,
            1.0f);
        g.setColour (Palette::text);
        g.setFont (tipFont());
        g.drawText (p.tip, box, juce::Justification::centred, false);
    }
}

juce::String brushTitle (std::optional<int> curveKind)
{
    if (! curveKind.has_value())
        return bq2::text::get (TextId::movePlayhead);
    switch (*curveKind)
    {
        case 1: return bq2::text::get (TextId::drawClickSensitivity);
        case 2: return bq2::text::get (TextId::drawNoiseRoom);
        case 3: return bq2::text::get (TextId::drawToneStrength);
        // Kind 0 and unknown kinds both end up here, as they do in curveValueRange.
        default: return bq2::text::get (TextId::drawVolumeChange);
    }
}
} // namespace bq_ui::timeline
