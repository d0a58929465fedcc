#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace bq2::icons
{
/** The product's icons, in table order. */
enum class Id : int
{
    backToStart,
    pause,
    play,
    loop,
    bypass,
    help,
    settings,
    undo,
    redo,
    chevronDown,
    exportArrow,
    zoomOut,
    zoomIn,
    view,
    close,
    hear,
    info,
    chevronRight,
    chevronLeft,
    upDown,
    stepThrough,
    clearEdits,
    remove,
    playAround,
    leaveUntouched,
};

inline constexpr int iconCount = static_cast<int> (Id::leaveUntouched) + 1;

/** One icon: a path in its own small view box, filled when strokeWidth is 0. */
struct Entry
{
    const char* name = "";
    juce::Path path;
    float viewWidth = 1.0f;
    float viewHeight = 1.0f;
    float strokeWidth = 0.0f;
    bool roundedCaps = false;
    bool curvedJoints = false;

    bool isFilled() const noexcept { return strokeWidth <= 0.0f; }
    juce::PathStrokeType strokeType (float width) const;
};

/** The icon fitted into the bounds with its proportions kept and centred; a stroke override
    above 0 replaces the icon's own stroke width (filled icons ignore it). An id outside the
    table draws nothing. */
void draw (juce::Graphics& g, Id id, juce::Rectangle<float> bounds, juce::Colour colour, float strokeOverride = 0.0f);

/** The icon's entry; an id outside the table answers an empty entry (no path, 1 x 1 box). */
const Entry& entry (Id id);

/** Every icon id in table order. */
const std::vector<Id>& all();
} // namespace bq2::icons
