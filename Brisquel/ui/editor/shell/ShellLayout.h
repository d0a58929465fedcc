#pragma once

#include <Brisquel/ui/editor/view/ViewSettings.h>

#include <juce_graphics/juce_graphics.h>

namespace bq_ui
{
/** Where the frame of the editor puts its parts, in pixels relative to the shell. */
struct ShellLayout
{
    juce::Rectangle<int> topBar, timeline, inspector, panelSplitter, helpBar, analysisBox;
    int inspectorWidth = 312;
    int maxInspectorWidth = 420;
    juce::Rectangle<int> timelineHeader, voiceArea, lanes, laneSplitter;
    int laneHeight = 44;
    int minLaneHeight = 44;
    int maxLaneHeight = 44;

    bool operator== (const ShellLayout&) const = default;
};

struct ShellLayoutInput
{
    int width = 0, height = 0;
    int inspectorWidth = 312;
    float inspectorProgress = 1.0f; ///< 0 the inspector column is gone, 1 fully shown
    bool helpBarVisible = true;
    int laneHeight = 44;
    int laneCount = 0;
};

inline constexpr int minInspectorWidth = 312;
inline constexpr int defaultMaxInspectorWidth = 420;
inline constexpr int minLaneHeight = 44;

/** The voice area keeps at least 180 pixels; lanes shrink to 24 before it gives way. */
ShellLayout computeShellLayout (const ShellLayoutInput& input);

/** A dragged inspector width held between the minimum and the largest the size allows. */
int clampInspectorWidth (int proposed, int limit);

/** The editor's starting size: the stored size, limited to the display's user area but never
    below the smallest editor. */
juce::Point<int> initialEditorSize (const ViewSettings& settings, juce::Rectangle<int> area);
} // namespace bq_ui
