#pragma once

#include <Brisquel/ui/timeline/PointerState.h>

#include <juce_graphics/juce_graphics.h>

#include <optional>

// The drag marker on a spot's edge in the timeline: a 2 px line with a rounded handle.
// Edge 1 is the spot's start, edge 2 its end; span is the spot's rectangle on screen.
namespace bq2::icons
{
struct SpotEdge
{
    juce::String clip;
    bq_ui::SpotRef spot;
    int edge = 0;
};

juce::Rectangle<float> edgeLineRect (juce::Rectangle<float> span, int edge, bool compact);
juce::Rectangle<float> edgeHandleRect (juce::Rectangle<float> span, int edge, bool compact);
/** Draws nothing for an edge other than 1 or 2. */
void drawEdge (juce::Graphics& g, juce::Rectangle<float> span, int edge, bool compact, juce::Colour colour);

/** The edge being dragged (pointer kind 3 on a spot's edge 1 or 2), if any. */
std::optional<SpotEdge> edgeUnderDrag (const bq_ui::timeline::PointerState& pointer, const juce::String& clip);
/** The spot edge a target names, if any. */
std::optional<SpotEdge> edgeOfTarget (const juce::String& clip, const std::optional<bq_ui::timeline::PointerTarget>& target);
/** The cursor style for the pointer, or none. */
std::optional<int> pointerStyle (const bq_ui::timeline::PointerState& pointer);
} // namespace bq2::icons
