/*
 * Cuts the window into the frame's parts by taking strips off one shrinking rectangle: margins
 * first, then the bottom strip, the inspector column, the timeline header and the lanes. The order
 * matters, because what is left after the cuts becomes the timeline and the voice area. The two
 * other functions keep a dragged inspector width and the starting window size within their limits.
 */
#include "ShellLayout.h"

namespace bq_ui
{
namespace
{
    // Shrinks area in place and returns the piece cut off, never more than is left.
    juce::Rectangle<int> takeBottom (juce::Rectangle<int>& area, int amount)
    {
        return area.removeFromBottom (juce::jlimit (0, area.getHeight(), amount));
    }
} // namespace

ShellLayout computeShellLayout (const ShellLayoutInput& input)
{
    ShellLayout layout;
    const int width = juce::jmax (0, input.width);
    const int height = juce::jmax (0, input.height);

    layout.topBar = { 0, 0, width, juce::jmin (height, 64) };

    juce::Rectangle<int> content (0, layout.topBar.getBottom(), width, height - layout.topBar.getBottom());
    content.removeFromLeft (juce::jmin (8, content.getWidth()));
    content.removeFromRight (juce::jmin (8, content.getWidth()));
    takeBottom (content, 8);
    // In a window at most 16 pixels wide or 72 high, the other rectangles stay empty and the sizes
    // keep their defaults.
    if (content.isEmpty())
        return layout;

    // A content width of 900 allows an inspector of 332 pixels; from 988 the limit stays at 420.
    layout.maxInspectorWidth = juce::jlimit (minInspectorWidth, defaultMaxInspectorWidth, content.getWidth() - 568);
    layout.inspectorWidth = input.inspectorWidth < minInspectorWidth ? minInspectorWidth
                                                                     : juce::jmin (input.inspectorWidth, layout.maxInspectorWidth);

    auto strip = takeBottom (content, 32);
    takeBottom (content, 8);
    auto main = content;

    if (input.helpBarVisible)
    {
        layout.analysisBox = strip.withLeft (juce::jmax (strip.getX(), strip.getRight() - layout.inspectorWidth));
        layout.helpBar = strip.withWidth (juce::jmax (0, layout.analysisBox.getX() - 8 - strip.getX()));
    }
    else
    {
        layout.analysisBox = strip;
    }

    const float progress = juce::jmin (input.inspectorProgress, 1.0f);
    if (progress > 0.0f)
    {
        // The column slides instead of being squeezed: at progress 0.5 a 312 pixel inspector takes
        // 160 from the timeline but keeps its full width, so its right part lies outside the
        // shell.
        const int cut = juce::jmin (juce::roundToInt ((float) (layout.inspectorWidth + 8) * progress), main.getWidth());
        main.removeFromRight (cut);
        layout.panelSplitter = { main.getRight(), main.getY(), 8, main.getHeight() };
        layout.inspector = { main.getRight() + 8, main.getY(), layout.inspectorWidth, main.getHeight() };
    }

    layout.timeline = main;
    auto rest = main;
    layout.timelineHeader = rest.removeFromTop (juce::jmin (26, rest.getHeight()));
    const int n = input.laneCount;
    const int available = rest.getHeight();

    if (n <= 0)
    {
        layout.voiceArea = rest;
        return layout;
    }

    // With 600 pixels and 5 lanes, (600 - 220 - 180) / 5 + 44 gives at most 84 per lane.
    if (available - minLaneHeight * n >= 180)
    {
        layout.maxLaneHeight = (available - minLaneHeight * n - 180) / n + minLaneHeight;
        layout.laneHeight = input.laneHeight < minLaneHeight ? minLaneHeight : juce::jmin (input.laneHeight, layout.maxLaneHeight);
    }
    else
    {
        // With 380 pixels and 5 lanes each gets (380 - 180) / 5 = 40. Minimum and maximum become
        // equal, so a drag has no range left.
        layout.laneHeight = juce::jlimit (24, 44, (available - 180) / n);
        layout.minLaneHeight = layout.maxLaneHeight = layout.laneHeight;
    }

    layout.lanes = takeBottom (rest, n * layout.laneHeight);
    layout.voiceArea = rest;
    // Centred on the lanes' top edge, 4 pixels over each side.
    layout.laneSplitter = { layout.timeline.getX(), layout.lanes.getY() - 4, layout.timeline.getWidth(), 8 };
    return layout;
}

int clampInspectorWidth (int proposed, int limit)
{
    if (proposed < minInspectorWidth)
        return minInspectorWidth;
    return juce::jmin (proposed, juce::jmax (limit, minInspectorWidth));
}

juce::Point<int> initialEditorSize (const ViewSettings& settings, juce::Rectangle<int> area)
{
    const auto s = settings.sanitised();
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return { s.windowWidth, s.windowHeight };

    // A stored 1600 x 900 becomes 1366 x 768 on an area of that size, but 1040 x 600 on one of 800
    // x 500.
    return { juce::jmax (1040, juce::jmin (s.windowWidth, juce::jmax (1040, area.getWidth()))),
             juce::jmax (600, juce::jmin (s.windowHeight, juce::jmax (600, area.getHeight()))) };
}
} // namespace bq_ui
