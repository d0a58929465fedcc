/*
 * Steps zoom glides and the zoom rest callback through time and checks the window they leave in
 * the view state. The glide tests set the animator's clock by hand, so progress depends on the
 * chosen times and not on the machine's speed. The rest test runs JUCE's message loop in real time
 * instead.
 */
#include <Brisquel/ui/theme/motion/Easing.h>
#include <Brisquel/ui/timeline/geometry/ZoomGlide.h>

#include <gtest/gtest.h>

using namespace bq_ui;
using namespace bq_ui::timeline;

namespace
{
const juce::Range<double> full { 0.0, 100.0 };

struct Glide : ::testing::Test
{
    Glide()
    {
        animator.setClock (10.0);
        glide.setAnimator (&animator);
        glide.onChange = [this] (bool finished) { steps.push_back (finished); };
    }

    bq2::motion::Animator animator { bq2::motion::FrameSourceFactory {} }; // the test's clock only
    ViewState state;
    ZoomGlide glide { state };
    std::vector<bool> steps;
};
} // namespace

// The factor at eased progress p is 4^p, so p = 0.5 gives 2 and not 2.5. The anchor 25 lies a
// quarter into the full range and has to stay a quarter into the window: at factor 4 that window
// runs from 18.75 to 43.75.
TEST_F (Glide, movesEvenlyInLogScaleAlongTheEasedProgressAndKeepsTheAnchor)
{
    ASSERT_TRUE (glide.glideTo (4.0, 25.0, full));
    for (double t = 0.04; t < 0.24; t += 0.04)
    {
        animator.setClock (10.0 + t);
        const auto p = bq2::motion::cubicBezier (bq2::motion::Easing::standard(), (float) (t / 0.24));
        EXPECT_NEAR (zoomFactor (state, full), std::pow (4.0, (double) p), 1e-3) << t;
        const auto v = state.zoomedRange (full);
        EXPECT_NEAR ((25.0 - v.getStart()) / v.getLength(), 0.25, 1e-9);
    }
    // Past the 0.24 s of the glide: the target is reached and the finishing step comes once, as
    // the last one.
    animator.setClock (10.3);
    EXPECT_NEAR (zoomFactor (state, full), 4.0, 1e-9);
    EXPECT_FALSE (glide.isActive());
    ASSERT_FALSE (steps.empty());
    EXPECT_TRUE (steps.back());
    EXPECT_EQ (std::count (steps.begin(), steps.end(), true), 1);
}

TEST_F (Glide, glidingOutEndsWithNoWindowAndSameFactorDoesNothing)
{
    state.setZoom (juce::Range<double> { 10.0, 30.0 });
    ASSERT_TRUE (glide.glideTo (0.5, 20.0, full));
    animator.setClock (11.0);
    EXPECT_FALSE (state.getZoom().has_value());

    state.setZoom (juce::Range<double> { 10.0, 30.0 });
    // A window of 20 in a range of 100 is factor 5 already.
    EXPECT_FALSE (glide.glideTo (5.0, 20.0, full));
    EXPECT_FALSE (glide.isActive());
}

TEST_F (Glide, notchesMultiplyTheTargetAndAScrollStopsTheGlide)
{
    const auto notch = std::sqrt (2.0);
    for (int i = 0; i < 3; ++i)
    {
        // Multiplies the target, not the factor reached so far: the notches come 0.03 s apart,
        // during a running glide, and still have to add up to 2.83.
        glide.glideTo (glide.currentTarget (full) * notch, 50.0, full);
        animator.advanceClock (0.03);
    }
    animator.advanceClock (0.5);
    EXPECT_NEAR (zoomFactor (state, full), std::pow (notch, 3.0), 1e-9);

    glide.glideTo (8.0, 50.0, full);
    animator.advanceClock (0.05);
    state.scrollBy (5.0, full); // someone else moves the window
    glide.checkExternalChange();
    EXPECT_FALSE (glide.isActive());
    const auto stoppedAt = state.getZoom();
    animator.advanceClock (0.5);
    EXPECT_EQ (state.getZoom(), stoppedAt);
}

TEST (ZoomGlideTest, withoutAnAnimatorZoomStepsApplyAtOnce)
{
    ViewState state;
    ZoomGlide glide (state);
    EXPECT_TRUE (glide.glideTo (4.0, 50.0, full));
    EXPECT_NEAR (zoomFactor (state, full), 4.0, 1e-9);
    EXPECT_FALSE (glide.glideTo (4.0, 50.0, full));
    EXPECT_FALSE (glide.glideTo (4.0, 50.0, {}));
}

TEST (ZoomRestTest, restsOnceAfterTheLastPoke)
{
    int rests = 0;
    ZoomRest rest ([&rests] { ++rests; });
    auto last = juce::Time::getMillisecondCounter();
    for (int i = 0; i < 5; ++i)
    {
        rest.poke();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
        const auto now = juce::Time::getMillisecondCounter();
        // After a long stall the rest may rightly have fired between two pokes, so the count of 0
        // expected below would not hold.
        if (now - last > 150)
            GTEST_SKIP() << "the machine stalled for " << (now - last) << " ms between pokes";
        last = now;
    }
    EXPECT_EQ (rests, 0);
    for (int i = 0; i < 100 && rests == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (rests, 1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (rests, 1);

    rest.poke();
    rest.flush(); // a finished glide rests at once
    EXPECT_EQ (rests, 2);
    // Nothing is pending after the first flush, so this one must not call back.
    rest.flush();
    EXPECT_EQ (rests, 2);
}
