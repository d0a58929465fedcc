/*
 * Checks the arithmetic that turns times into pixels and the zoom rules built on a view state: its
 * limits, its steps, the wheel and following the playhead. The zoom tests share one pattern: a
 * ViewState receives a range, a free function changes it in place, and zoomedRange reads the
 * result against the full range. Several checks go on from the state the previous call left, so
 * their order matters.
 */
#include <Brisquel/ui/timeline/geometry/Zoom.h>

#include <gtest/gtest.h>

using namespace bq_ui;
using namespace bq_ui::timeline;

TEST (TimeMappingTest, invalidMappingsMapEverythingToTheOrigin)
{
    // Zero width, an empty span and a reversed span, which would otherwise divide by zero or flip
    // the axis.
    for (auto mapping : { TimeMapping { 0, 10, 0 }, TimeMapping { 5, 5, 100 }, TimeMapping { 5, 2, 100 } })
    {
        EXPECT_EQ (mapping.xForTime (3.0), 0);
        EXPECT_EQ (mapping.exactX (3.0), 0.0);
        EXPECT_EQ (mapping.timeForX (40.0), mapping.start);
    }
}

TEST (TimeMappingTest, roundsHalvesAwayFromZeroAndKeepsSpansOrdered)
{
    const TimeMapping m { 0.0, 10.0, 10.0 };
    EXPECT_EQ (m.xForTime (2.5), 3);
    EXPECT_EQ (m.xForTime (-2.5), -3);
    EXPECT_DOUBLE_EQ (m.timeForX (-5.0), -5.0); // not clamped
    // An end before the start collapses to the start pixel rather than giving a negative width.
    EXPECT_EQ (m.pixelSpan (6.0, 2.0), (std::pair { 6, 6 }));
    const auto shifted = m.shiftedBy (4.0);
    EXPECT_EQ (shifted.xForTime (6.5), 3);
}

TEST (TimeMappingTest, powersOfTwo)
{
    EXPECT_EQ (powerOfTwoAtLeast (0, 4096), 1);
    EXPECT_EQ (powerOfTwoAtLeast (5000, 4096), 4096);
    EXPECT_EQ (powerOfTwoAtLeast (3, 4096), 4);
    // 1/64 is about 0.0156 and already too large, so the next power down is taken; a negative
    // value comes back unchanged.
    EXPECT_EQ (powerOfTwoAtMost (0.01), 1.0 / 128.0);
    EXPECT_EQ (powerOfTwoAtMost (-3.0), -3.0);
}

TEST (ZoomTest, maximumFactorAndSteps)
{
    // 10 s at 20 times leaves 0.5 s in view; 0.3 s is already shorter than that, so its factor
    // stays at 1.
    EXPECT_EQ (maxZoomFactor (10.0), 20.0);
    EXPECT_EQ (maxZoomFactor (0.3), 1.0);
    EXPECT_EQ (stepZoomFactor (19.0, 1, 10.0), 20.0);
    EXPECT_EQ (stepZoomFactor (1.2, -1, 10.0), 1.0);

    ViewState state;
    EXPECT_FALSE (canStepZoom (state, 1, { 0.0, 0.3 })); // too short to zoom
    EXPECT_TRUE (canStepZoom (state, 1, { 0.0, 10.0 }));
    EXPECT_FALSE (canStepZoom (state, -1, { 0.0, 10.0 }));
    zoomTo (state, 8.0, 0.1, { 0.0, 0.3 });
    EXPECT_EQ (zoomFactor (state, { 0.0, 0.3 }), 1.0);
}

TEST (ZoomTest, zoomToKeepsTheAnchorOnScreenUnlessAnEndPushesBack)
{
    const juce::Range<double> full { 0.0, 100.0 };
    ViewState state;
    state.setZoom (juce::Range<double> { 20.0, 60.0 });
    EXPECT_TRUE (zoomTo (state, 5.0, 30.0, full)); // anchor at 25 %
    auto v = state.zoomedRange (full);
    EXPECT_NEAR ((30.0 - v.getStart()) / v.getLength(), 0.25, 1e-12);
    EXPECT_NEAR (v.getLength(), 20.0, 1e-12);

    state.setZoom (juce::Range<double> { 0.0, 40.0 });
    zoomTo (state, 2.0, 30.0, full); // would start at -7.5: pushed back inside F
    v = state.zoomedRange (full);
    EXPECT_DOUBLE_EQ (v.getStart(), 0.0);
    EXPECT_DOUBLE_EQ (v.getLength(), 50.0);

    // A factor this close to 1 clears the stored zoom instead of keeping a range almost as long as
    // the whole.
    EXPECT_TRUE (zoomTo (state, 1.0000005, 10.0, full));
    EXPECT_FALSE (state.getZoom().has_value());
    EXPECT_FALSE (zoomTo (state, 0.0, 10.0, full));
    EXPECT_FALSE (zoomTo (state, -2.0, 10.0, full));
}

TEST (ZoomTest, wheelScrollsOrZooms)
{
    const juce::Range<double> full { 0.0, 100.0 };
    ViewState state;
    EXPECT_EQ (applyWheel (state, { 0.1f, 0.3f, true, false }, 50.0, full), wheelNothing); // all visible

    state.setZoom (juce::Range<double> { 40.0, 50.0 });
    state.setFollowPlayhead (true);
    EXPECT_EQ (applyWheel (state, { 0.1f, 0.3f, true, false }, 45.0, full), wheelScrolled);
    // Scrolling moves by a share of the visible length: 0.3 of 10 s is 3 s. It also ends follow
    // mode.
    EXPECT_NEAR (state.zoomedRange (full).getStart(), 40.0 - 3.0, 1e-6);
    EXPECT_FALSE (state.getFollowPlayhead());

    EXPECT_EQ (applyWheel (state, { 0.1f, 0.3f, false, false }, 40.0, full), wheelZoomed);
    EXPECT_NEAR (state.zoomedRange (full).getLength(), 10.0 / std::sqrt (2.0), 1e-9);

    EXPECT_FALSE (wheelZoomFactor ({ 0.5f, 0.3f, false, false }).has_value());
    EXPECT_NEAR (*wheelZoomFactor ({ 0.0f, 0.16f, false, true }), 2.0, 1e-6);
    EXPECT_NEAR (*wheelZoomFactor ({ 0.0f, -5.0f, false, false }), 1.0 / std::sqrt (2.0), 1e-12);
}

TEST (ZoomTest, pagingFollowsThePlayheadOnlyWhenItLeavesTheView)
{
    const juce::Range<double> full { 0.0, 60.0 };
    ViewState state;
    state.setZoom (juce::Range<double> { 0.0, 10.0 });
    // Passing 9 s, 1 s before the right edge, turns the page so that the view starts 1 s before
    // the playhead: 9.05 - 1 = 8.05.
    EXPECT_TRUE (followPlayhead (state, { 8.9, 9.05, true }, full, 1.0, 0.0));
    EXPECT_NEAR (state.zoomedRange (full).getStart(), 8.05, 1e-9);
    EXPECT_NEAR (state.zoomedRange (full).getEnd(), 18.05, 1e-9);

    EXPECT_FALSE (followPlayhead (state, { 40.0, 17.5, true }, full, 1.0, 0.0)); // jumped in from outside
    EXPECT_FALSE (followPlayhead (state, { 9.0, 30.0, false }, full, 1.0, 0.0)); // not playing
}

TEST (ZoomTest, followModeCentresOnWholePixels)
{
    const juce::Range<double> full { 0.0, 60.0 };
    ViewState state;
    state.setZoom (juce::Range<double> { 0.0, 10.0 });
    state.setFollowPlayhead (true);
    EXPECT_TRUE (followPlayhead (state, { 20.0, 20.004, true }, full, 0.4, 0.01));
    const auto start = state.zoomedRange (full).getStart();
    // Centring 20.004 s in a 10 s view gives 15.004, which is rounded to the 0.01 s pixel grid.
    EXPECT_NEAR (start, 15.0, 1e-9);
    EXPECT_NEAR (std::round (start / 0.01) * 0.01, start, 1e-9);

    EXPECT_EQ (timeInView (state, 17.0, full), 17.0);
    EXPECT_EQ (timeInView (state, 40.0, full), 20.0);
}
