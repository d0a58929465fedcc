/*
 * Tracks a drag on the ruler and paints the loop region as a tint with two edge lines over the
 * ruler and the voice track. The layer keeps both areas, the region and the time mapping, and
 * paints nothing until it has a region with length and a valid mapping.
 */
#include "LoopLayer.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/widgets/base/PixelGrid.h>

namespace bq_ui::timeline
{
using bq2::theme::Palette;

void RulerDrag::begin (double time, float x)
{
    anchorTime = currentTime = time;
    anchorX = x;
    moved = false;
}

void RulerDrag::update (double time, float x)
{
    currentTime = time;
    // Once set, the flag stays set, even if the pointer comes back: from an anchor at 100, 105 is
    // still a press and 106 starts a drag.
    moved = moved || std::abs (x - anchorX) >= 6.0f;
}

juce::Range<double> RulerDrag::range() const
{
    // A drag to the left puts the current time before the anchor, so the two are ordered here.
    return { std::min (anchorTime, currentTime), std::max (anchorTime, currentTime) };
}

LoopLayer::LoopLayer()
{
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
}

LoopLayer::~LoopLayer() = default;

void LoopLayer::setAreas (juce::Rectangle<int> ruler, juce::Rectangle<int> voice)
{
    rulerArea = ruler;
    voiceArea = voice;
    repaint();
}

void LoopLayer::setLoop (std::optional<LoopRegion> next, const TimeMapping& nextMapping)
{
    // Must happen before the comparison, so that an empty region equals "no loop" and causes no
    // repaint.
    if (next.has_value() && next->range.getLength() <= 0.0)
        next.reset();
    if (next == loop && nextMapping.start == mapping.start && nextMapping.end == mapping.end && nextMapping.width == mapping.width)
        return;
    loop = next;
    mapping = nextMapping;
    repaint();
}

void LoopLayer::paint (juce::Graphics& g)
{
    if (! loop.has_value() || ! mapping.isValid())
        return;
    const auto [x0, x1] = mapping.pixelSpan (loop->range);
    // Pixel spans count from the left of the areas, not of the component, which is why each area's
    // x is added below.
    if (x1 < 0 || x0 > rulerArea.getWidth())
        return;
    const auto c = loop->enabled ? Palette::accent : Palette::textMuted;
    const auto on = loop->enabled;
    const auto width = std::max (x1 - x0, 1);

    g.setColour (c.withAlpha (on ? 0.35f : 0.18f));
    g.fillRect (juce::Rectangle<int> (rulerArea.getX() + x0, rulerArea.getY(), width, rulerArea.getHeight()).getIntersection (rulerArea));
    g.setColour (c.withAlpha (on ? 0.07f : 0.04f));
    g.fillRect (juce::Rectangle<int> (voiceArea.getX() + x0, voiceArea.getY(), width, voiceArea.getHeight()).getIntersection (voiceArea));

    const auto grid = bq2::widgets::pixelScale (g, *this);
    g.setColour (c.withAlpha (on ? 0.8f : 0.4f));
    for (auto time : { loop->range.getStart(), loop->range.getEnd() })
    {
        // The tint is clipped to the area, but an edge outside it is left out, so a loop running
        // past the view shows no false end at the border.
        const auto x = (float) mapping.exactX (time);
        for (auto area : { rulerArea, voiceArea })
            if (! area.isEmpty() && 0.0f <= x && x <= (float) area.getWidth())
                bq2::widgets::snappedVerticalLine (grid, g, (float) area.getX() + x, (float) area.getY(), (float) area.getHeight(), 1.0f);
    }
}
} // namespace bq_ui::timeline
