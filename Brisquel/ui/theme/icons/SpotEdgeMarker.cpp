/*
 * Works out where the drag marker of a spot's edge sits, paints it, and reads edges and cursor
 * styles out of pointer data. The handle takes its vertical centre from the line and shares its x,
 * so the two stay aligned when drawEdge fills them. edgeUnderDrag checks the pointer's kind and
 * leaves the checks on the target to edgeOfTarget. Nothing here keeps state.
 */
#include "SpotEdgeMarker.h"

namespace bq2::icons
{
namespace
{
// Anything but 1 gives the right side, so drawEdge tests isEdge before it asks for a rectangle.
float edgeX (juce::Rectangle<float> span, int edge)
{
    return edge == 1 ? span.getX() : span.getRight();
}

bool isEdge (int edge)
{
    return edge == 1 || edge == 2;
}
} // namespace

juce::Rectangle<float> edgeLineRect (juce::Rectangle<float> span, int edge, bool compact)
{
    const auto x = edgeX (span, edge) - 1.0f;
    // Compact lines reach 6 px past the span at both ends: y 10 with height 20 becomes y 4 with
    // height 32.
    if (compact)
        return { x, span.getY() - 6.0f, 2.0f, juce::jmax (span.getHeight() + 12.0f, 0.0f) };
    return { x, span.getY(), 2.0f, span.getHeight() };
}

juce::Rectangle<float> edgeHandleRect (juce::Rectangle<float> span, int edge, bool compact)
{
    const auto line = edgeLineRect (span, edge, compact);
    const auto w = compact ? 4.0f : 6.0f;
    const auto h = compact ? 10.0f : 16.0f;
    return { edgeX (span, edge) - w * 0.5f, line.getCentreY() - h * 0.5f, w, h };
}

void drawEdge (juce::Graphics& g, juce::Rectangle<float> span, int edge, bool compact, juce::Colour colour)
{
    if (! isEdge (edge))
        return;
    g.setColour (colour);
    g.fillRect (edgeLineRect (span, edge, compact));
    g.fillRoundedRectangle (edgeHandleRect (span, edge, compact), 3.0f);
}

std::optional<SpotEdge> edgeOfTarget (const juce::String& clip, const std::optional<bq_ui::timeline::PointerTarget>& target)
{
    if (! target.has_value() || ! target->spot.has_value() || ! isEdge (target->edge))
        return std::nullopt;
    return SpotEdge { clip, *target->spot, target->edge };
}

std::optional<SpotEdge> edgeUnderDrag (const bq_ui::timeline::PointerState& pointer, const juce::String& clip)
{
    if (pointer.kind != 3)
        return std::nullopt;
    return edgeOfTarget (clip, pointer.target);
}

std::optional<int> pointerStyle (const bq_ui::timeline::PointerState& pointer)
{
    switch (pointer.kind)
    {
        case 1:
            if (pointer.target.has_value())
                return bq_ui::timeline::laneDrawStyle (*pointer.target);
            return std::nullopt;
        // Style 0 is an answer of its own, distinct from none.
        case 2: return 0;
        case 3: return 4;
        case 4:
        case 5: return 5;
        default: return std::nullopt;
    }
}
} // namespace bq2::icons
