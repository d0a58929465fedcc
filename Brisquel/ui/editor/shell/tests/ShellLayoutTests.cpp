/*
 * Checks the pixel rectangles that computeShellLayout gives for an editor size, and the limits put
 * on stored sizes. The input helper sets size and lane count and leaves the rest at its defaults,
 * so a test changes just the setting it is about. Most expected numbers build on the 1280 x 780
 * case, which the first test spells out in full.
 */
#include <Brisquel/ui/editor/shell/ShellLayout.h>

#include <gtest/gtest.h>

using bq_ui::computeShellLayout;
using bq_ui::ShellLayoutInput;
using R = juce::Rectangle<int>;

namespace
{
ShellLayoutInput input (int w, int h, int lanes = 6)
{
    ShellLayoutInput in;
    in.width = w;
    in.height = h;
    in.laneCount = lanes;
    return in;
}
} // namespace

TEST (ShellLayout, theDefaultEditorPlacesEveryPart)
{
    // Across, 8 + 944 + 8 + 312 + 8 make 1280; down, 64 + 668 + 8 + 32 + 8 make 780.
    const auto l = computeShellLayout (input (1280, 780));
    EXPECT_EQ (l.topBar, R (0, 0, 1280, 64));
    EXPECT_EQ (l.analysisBox, R (960, 740, 312, 32));
    EXPECT_EQ (l.helpBar, R (8, 740, 944, 32));
    EXPECT_EQ (l.panelSplitter, R (952, 64, 8, 668));
    EXPECT_EQ (l.inspector, R (960, 64, 312, 668));
    EXPECT_EQ (l.timeline, R (8, 64, 944, 668));
    EXPECT_EQ (l.timelineHeader, R (8, 64, 944, 26));
    // The header leaves 668 - 26 = 642 pixels, of which six lanes of 44 take 264 and the voice
    // keeps 378.
    EXPECT_EQ (l.voiceArea, R (8, 90, 944, 378));
    EXPECT_EQ (l.lanes, R (8, 468, 944, 264));
    // The splitter lies across the border at 468, with 4 pixels on either side.
    EXPECT_EQ (l.laneSplitter, R (8, 464, 944, 8));
    // The voice keeps at least 180 pixels, so a lane may grow to (642 - 180) / 6 = 77.
    EXPECT_EQ (l.maxLaneHeight, 77);
    EXPECT_EQ (l.inspector.getX(), l.analysisBox.getX()) << "the inspector column lines up with the analysis box";
}

TEST (ShellLayout, sizesAndSettingsAtTheirLimits)
{
    {
        auto in = input (1280, 780);
        in.helpBarVisible = false;
        const auto l = computeShellLayout (in);
        EXPECT_EQ (l.analysisBox, R (8, 740, 1264, 32));
        EXPECT_TRUE (l.helpBar.isEmpty());
    }
    {
        const auto l = computeShellLayout (input (880, 780));
        EXPECT_EQ (l.maxInspectorWidth, 312);
        EXPECT_EQ (l.inspector.getWidth(), 312) << "a narrow editor still gives the inspector its minimum";
    }
    {
        auto in = input (1600, 780);
        in.inspectorWidth = 500;
        EXPECT_EQ (computeShellLayout (in).inspectorWidth, 420);
        in.inspectorWidth = 200;
        EXPECT_EQ (computeShellLayout (in).inspectorWidth, 312);
    }
    {
        // Here a is 462 and (462 - 180) / 12 gives 23, which the lower limit lifts to 24. The
        // lanes then have no room to be resized, so minimum and maximum meet.
        const auto l = computeShellLayout (input (1280, 600, 12));
        const int a = l.timeline.getHeight() - 26;
        EXPECT_EQ (l.laneHeight, juce::jlimit (24, 44, (a - 180) / 12));
        EXPECT_EQ (l.minLaneHeight, l.maxLaneHeight);
        EXPECT_GE (l.voiceArea.getHeight(), 0);
    }
    {
        // With no lanes there is nothing to split, and the voice takes all 642 pixels.
        const auto l = computeShellLayout (input (1280, 780, 0));
        EXPECT_TRUE (l.lanes.isEmpty());
        EXPECT_TRUE (l.laneSplitter.isEmpty());
        EXPECT_EQ (l.voiceArea, R (8, 90, 944, 642));
    }
    {
        auto in = input (1280, 780);
        in.laneHeight = 300;
        const auto l = computeShellLayout (in);
        EXPECT_EQ (l.laneHeight, 77) << "lane height held at what leaves the voice 180 pixels";
        EXPECT_EQ (l.voiceArea.getHeight(), 642 - 6 * 77);
    }
    {
        const auto l = computeShellLayout (input (10, 40));
        EXPECT_EQ (l.topBar, R (0, 0, 10, 40));
        EXPECT_TRUE (l.timeline.isEmpty()) << "no room below the top bar: the rest keeps its defaults";
    }
}

TEST (ShellLayout, theInspectorSlidesInWithItsProgress)
{
    auto in = input (1280, 780);
    in.inspectorProgress = 0.0f;
    auto l = computeShellLayout (in);
    EXPECT_TRUE (l.inspector.isEmpty());
    EXPECT_TRUE (l.panelSplitter.isEmpty());
    EXPECT_EQ (l.timeline.getWidth(), 1264);

    // The inspector's 312 pixels and the splitter's 8 slide as one block of 320, so half the
    // progress moves everything by 160.
    in.inspectorProgress = 0.5f;
    l = computeShellLayout (in);
    EXPECT_EQ (l.timeline.getWidth(), 1264 - 160);
    EXPECT_EQ (l.inspector.getRight(), 1272 + 160) << "half shown: the column still reaches past the edge";

    // Progress above 1 counts as fully shown.
    in.inspectorProgress = 2.0f;
    EXPECT_EQ (computeShellLayout (in).inspector, R (960, 64, 312, 668));
}

TEST (ShellLayout, initialSizeAndInspectorClamp)
{
    bq_ui::ViewSettings s;
    s.windowWidth = 4000;
    s.windowHeight = 2000;
    EXPECT_EQ (bq_ui::initialEditorSize (s, { 0, 0, 1920, 1040 }), juce::Point<int> (1920, 1040));
    // The minimum of 1040 x 600 wins over a display that is smaller than it.
    EXPECT_EQ (bq_ui::initialEditorSize (s, { 0, 0, 800, 500 }), juce::Point<int> (1040, 600));
    EXPECT_EQ (bq_ui::initialEditorSize (s, {}), juce::Point<int> (4000, 2000)) << "no display: the stored size";
    s.windowWidth = 100;
    EXPECT_EQ (bq_ui::initialEditorSize (s, {}).x, 1040);

    EXPECT_EQ (bq_ui::clampInspectorWidth (200, 420), 312);
    EXPECT_EQ (bq_ui::clampInspectorWidth (380, 420), 380);
    EXPECT_EQ (bq_ui::clampInspectorWidth (500, 420), 420);
    // When the maximum falls below the minimum of 312, the minimum wins.
    EXPECT_EQ (bq_ui::clampInspectorWidth (500, 100), 312);
}
