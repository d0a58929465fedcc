/*
 * Rounds logical coordinates to device pixel edges so that thin shapes keep sharp sides at
 * fractional scales. pixelScale() builds the grid for one component and one paint, the four snap
 * methods go through nearestEdge(), and the rectangle and line helpers are built on them. A grid
 * holds the component's offset in its window, so it is not valid for another component or after a
 * move.
 */
#include "PixelGrid.h"

#include <cmath>

namespace bq2::widgets
{
namespace
{
float fractionOf (float v)
{
    // The result lies in [-0.5, 0.5): 12.25 gives 0.25 and 12.5 gives -0.5.
    return v - std::floor (v + 0.5f);
}
} // namespace

bool PixelGrid::isWhole() const
{
    return juce::approximatelyEqual (scale, std::round (scale));
}

// The nearest device edge to v on an axis whose origin sits `fraction` device pixels off
// the grid; halves go up (towards the right or bottom) or down.
float PixelGrid::nearestEdge (float v, float fraction, bool halvesUp) const
{
    if (isWhole())
        return v;
    // The fraction is added to round on the device's grid and taken off again to return to the
    // component's own origin. At scale 1.5 with no fraction, v = 1 is 1.5 device pixels: up gives
    // 2, down gives 1.
    const auto device = halvesUp ? std::floor (scale * v + fraction + 0.5f) : std::ceil (scale * v + fraction - 0.5f);
    return (device - fraction) / scale;
}

float PixelGrid::snapLeft (float x) const { return nearestEdge (x, fractionX, true); }
float PixelGrid::snapRight (float x) const { return nearestEdge (x, fractionX, false); }
float PixelGrid::snapTop (float y) const { return nearestEdge (y, fractionY, true); }
float PixelGrid::snapBottom (float y) const { return nearestEdge (y, fractionY, false); }

juce::AffineTransform PixelGrid::deviceToLogical() const
{
    if (isWhole())
        return juce::AffineTransform::scale (1.0f / scale);
    // Moves first, then scales, which matches the (device - fraction) / scale of nearestEdge().
    return juce::AffineTransform::translation (-fractionX, -fractionY).scaled (1.0f / scale);
}

PixelGrid pixelScale (juce::Graphics& g, const juce::Component& component)
{
    auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Written as a negation so that NaN is caught along with 0 and negative values; the scale is
    // divided by later.
    if (! (scale > 0.0f))
        scale = 1.0f;

    juce::Point<float> origin;
    if (auto* top = component.getTopLevelComponent(); top != nullptr && top != &component)
        origin = top->getLocalPoint (&component, juce::Point<float>());

    return { scale, fractionOf (origin.x * scale), fractionOf (origin.y * scale) };
}

juce::Rectangle<float> snapRectToPixels (const PixelGrid& grid, juce::Rectangle<float> r)
{
    return juce::Rectangle<float>::leftTopRightBottom (grid.snapLeft (r.getX()), grid.snapTop (r.getY()),
                                                       grid.snapRight (r.getRight()), grid.snapBottom (r.getBottom()));
}

juce::Rectangle<float> insetSnapped (const PixelGrid& grid, juce::Rectangle<float> r, float width)
{
    const auto px = grid.onePixel();
    const auto left = juce::jmax (px + grid.snapLeft (r.getX()), grid.snapLeft (r.getX() + width));
    const auto top = juce::jmax (px + grid.snapTop (r.getY()), grid.snapTop (r.getY() + width));
    const auto right = juce::jmin (grid.snapRight (r.getRight()) - px, grid.snapRight (r.getRight() - width));
    const auto bottom = juce::jmin (grid.snapBottom (r.getBottom()) - px, grid.snapBottom (r.getBottom() - width));
    // In a rectangle too small for the inset the far side would cross the near one; it is held
    // there, giving a size of 0 instead of a negative one.
    return juce::Rectangle<float>::leftTopRightBottom (left, top, juce::jmax (left, right), juce::jmax (top, bottom));
}

void snappedHorizontalLine (const PixelGrid& grid, juce::Graphics& g, float x, float y, float width, float thickness)
{
    const auto left = grid.snapLeft (x);
    const auto right = grid.snapRight (x + width);
    const auto top = grid.snapTop (y);
    const auto bottom = juce::jmax (grid.onePixel() + top, grid.snapBottom (y + thickness));
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom));
}

void snappedVerticalLine (const PixelGrid& grid, juce::Graphics& g, float x, float y, float height, float thickness)
{
    const auto top = grid.snapTop (y);
    const auto bottom = grid.snapBottom (y + height);
    const auto left = grid.snapLeft (x);
    const auto right = juce::jmax (grid.onePixel() + left, grid.snapRight (x + thickness));
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom));
}
} // namespace bq2::widgets
