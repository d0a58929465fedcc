/*
 * Shared drawing helpers for widgets: outlines, text, shadows and the fading of disabled controls.
 * Outlines take their grid from pixelScale() and choose between a plain stroke and a filled ring;
 * the two ways of fading use the same alpha.
 */
#include "WidgetPainting.h"

#include <Brisquel/ui/theme/Palette.h>

namespace bq2::widgets
{
namespace
{
constexpr float disabledAlpha = 0.35f;

juce::Path roundedRect (juce::Rectangle<float> r, float cornerRadius)
{
    juce::Path p;
    p.addRoundedRectangle (r, cornerRadius);
    return p;
}
} // namespace

void drawSnappedOutline (juce::Graphics& g, const juce::Component& component, juce::Rectangle<float> r,
                         float cornerRadius, juce::Colour colour, float thickness)
{
    const auto grid = pixelScale (g, component);
    g.setColour (colour);
    if (grid.isWhole())
    {
        // A stroke lies half on each side of its path. With a thickness of 1 and an edge at 0 the
        // path runs at 0.5 and covers 0 to 1.
        const auto inset = thickness * 0.5f;
        const juce::Rectangle<float> line (r.getX() + inset, r.getY() + inset, juce::jmax (r.getWidth() - thickness, 0.0f),
                                           juce::jmax (r.getHeight() - thickness, 0.0f));
        g.drawRoundedRectangle (line, juce::jmax (cornerRadius - inset, 0.0f), thickness);
        return;
    }

    // The ring between the snapped outer edge and the snapped inner edge, filled even-odd.
    auto ring = roundedRect (snapRectToPixels (grid, r), cornerRadius);
    // At scale 1.25 a 2 px outline is 2.5 device pixels. On a rectangle from 0 to 20 the inner
    // edges land on 3 and 22 of 25, so both sides are 3 wide.
    ring.addRoundedRectangle (insetSnapped (grid, r, thickness), juce::jmax (cornerRadius - thickness, 0.0f));
    ring.setUsingNonZeroWinding (false);
    g.fillPath (ring);
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, const juce::Font& font,
               juce::Colour colour, juce::Justification justification)
{
    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, r, justification, true);
}

void paintInnerShadow (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius)
{
    const auto inside = roundedRect (r, cornerRadius);
    juce::Path frame;
    // Even-odd filling turns this into a frame with a rounded hole. Its shadow spills into the
    // hole, and the clip below hides the part that falls outside r.
    frame.addRectangle (r.expanded (6.0f));
    frame.addRoundedRectangle (r, cornerRadius);
    frame.setUsingNonZeroWinding (false);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (inside);
    juce::DropShadow (theme::Palette::innerShadow, 4, { 0, 1 }).drawForPath (g, frame);
}

void paintDropShadow (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius, float shadowRadius,
                      float verticalOffset, float alpha)
{
    // Radius and offset are rounded to whole pixels. The shadow also covers the area of the shape
    // itself, so it has to be painted before the shape.
    juce::DropShadow (juce::Colours::black.withAlpha (alpha), juce::roundToInt (shadowRadius),
                      { 0, juce::roundToInt (verticalOffset) })
        .drawForPath (g, roundedRect (r, cornerRadius));
}

float disabledOpacity (const juce::Component& component)
{
    return component.isEnabled() ? 1.0f : disabledAlpha;
}

// The layer fades everything drawn in it as one picture, so overlapping shapes do not show through
// each other. Colours already faded with disabledOpacity() would fade twice, to about 0.12.
DisabledAlpha::DisabledAlpha (juce::Graphics& g, const juce::Component& component)
    : graphics (g), faded (! component.isEnabled())
{
    if (faded)
        graphics.beginTransparencyLayer (disabledAlpha);
}

DisabledAlpha::~DisabledAlpha()
{
    // Uses the value stored at construction, so begin and end stay paired even if the component is
    // enabled or disabled in between.
    if (faded)
        graphics.endTransparencyLayer();
}

void setTitleAndDescription (juce::Component& component, const juce::String& title, const juce::String& description)
{
    component.setTitle (title);
    component.setDescription (description);
}
} // namespace bq2::widgets
