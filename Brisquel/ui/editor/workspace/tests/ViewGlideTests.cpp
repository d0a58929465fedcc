/*
 * Moves the visible range kept in ViewState through ViewGlide, with an Animator whose clock the
 * tests advance by hand. Ranges of equal length glide, other changes are set at once, and sync()
 * ends a glide when something else has moved the range.
 */
#include <Brisquel/ui/editor/workspace/ViewGlide.h>
#include <Brisquel/ui/theme/motion/Animator.h>

#include <gtest/gtest.h>

namespace
{
struct GlideFixture : ::testing::Test
{
    bq2::motion::Animator animator { bq2::motion::FrameSourceFactory {} };
    bq_ui::ViewState state;
    bq2::editor::ViewGlide glide { state };

    void SetUp() override
    {
        animator.setClock (1.0);
        state.setZoom (juce::Range<double> { 10.0, 20.0 });
        glide.setAnimator (&animator);
    }
};

TEST_F (GlideFixture, aScrollGlidesAndEndsExactlyOnTheTarget)
{
    glide.glideTo ({ 30.0, 40.0 });
    // glideTo() alone changes nothing yet; the range moves when the clock does.
    EXPECT_EQ (state.getZoom(), (juce::Range<double> { 10.0, 20.0 }));
    animator.advanceClock (0.12);
    const auto mid = *state.getZoom();
    EXPECT_GT (mid.getStart(), 10.0);
    EXPECT_LT (mid.getStart(), 30.0);
    // Both ends move together, so the zoom level stays put during a scroll.
    EXPECT_NEAR (mid.getLength(), 10.0, 1e-9);
    animator.advanceClock (0.2);
    EXPECT_EQ (state.getZoom(), (juce::Range<double> { 30.0, 40.0 }));
    EXPECT_FALSE (glide.isGliding());
}

TEST_F (GlideFixture, aZoomOrAMissingAnimatorOrReducedMotionSetsAtOnce)
{
    // The length changes from 10 to 5, which makes this a zoom and not a scroll.
    glide.glideTo ({ 0.0, 5.0 });
    EXPECT_EQ (state.getZoom(), (juce::Range<double> { 0.0, 5.0 }));
    EXPECT_FALSE (glide.isGliding());

    animator.forceReducedMotion (true);
    // Equal length, so only reduced motion can cause the jump.
    glide.glideTo ({ 50.0, 55.0 });
    EXPECT_EQ (state.getZoom(), (juce::Range<double> { 50.0, 55.0 }));

    glide.setAnimator (nullptr);
    glide.glideTo ({ 60.0, 65.0 });
    EXPECT_EQ (state.getZoom(), (juce::Range<double> { 60.0, 65.0 }));
}

TEST_F (GlideFixture, aRangeMovedByTheUserDuringAGlideStops)
{
    glide.glideTo ({ 30.0, 40.0 });
    animator.advanceClock (0.05);
    glide.sync();
    EXPECT_TRUE (glide.isGliding()) << "its own step is no interruption";

    state.setZoom (juce::Range<double> { 12.0, 22.0 }); // the wheel
    glide.sync();
    EXPECT_FALSE (glide.isGliding());
    // A stopped glide must not write its range over the user's.
    animator.advanceClock (0.3);
    EXPECT_EQ (state.getZoom(), (juce::Range<double> { 12.0, 22.0 }));
}
} // namespace
