#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace bq2::widgets
{
/** Where a component's logical pixels fall on the device's pixels. At fractional display
    scales (125 %, 150 %) 1 and 2 px lines are snapped to whole device pixels so that they
    stay crisp; at whole scales every snap returns its input. */
struct PixelGrid
{
    float scale = 1.0f;     ///< physical pixels per logical pixel, above 0
    float fractionX = 0.0f; ///< device-pixel offset of the component's origin, in [-0.5, 0.5)
    float fractionY = 0.0f;

    bool isWhole() const;

    float snapLeft (float x) const;   ///< nearest device edge, halves going up
    float snapRight (float x) const;  ///< nearest device edge, halves going down
    float snapTop (float y) const;
    float snapBottom (float y) const;
    float onePixel() const { return 1.0f / scale; }

    /** Draws an image rendered in device pixels onto this grid. */
    juce::AffineTransform deviceToLogical() const;

private:
    float nearestEdge (float v, float fraction, bool halvesUp) const;
};

/** The grid of the component as painted through this context. */
PixelGrid pixelScale (juce::Graphics& g, const juce::Component& component);

juce::Rectangle<float> snapRectToPixels (const PixelGrid& grid, juce::Rectangle<float> r);
/** The rectangle inset by width, every side moving in by at least one device pixel. */
juce::Rectangle<float> insetSnapped (const PixelGrid& grid, juce::Rectangle<float> r, float width);

/** Fill with the current colour; never thinner than one device pixel. */
void snappedHorizontalLine (const PixelGrid& grid, juce::Graphics& g, float x, float y, float width, float thickness);
void snappedVerticalLine (const PixelGrid& grid, juce::Graphics& g, float x, float y, float height, float thickness);
} // namespace bq2::widgets
