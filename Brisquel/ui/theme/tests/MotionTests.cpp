/*
 * Drives animated values with a manual clock, so each glide is checked at exact times without
 * waiting for real frames. The fixture's animator gets a recording frame source and a stand-alone
 * answer for the desktop's motion setting; the recorded start and stop calls show when frames are
 * wanted. Separate tests run the real vblank source through the message loop, where a stop takes
 * effect in a later turn. The rest cover how the desktop's setting is found: parsing a settings
 * file, running a program under a time limit, and passing over a file that would block.
 */
#include <Brisquel/ui/theme/motion/AnimatedValue.h>
#include <Brisquel/ui/theme/motion/Animator.h>
#include <Brisquel/ui/theme/motion/DesktopMotionSetting.h>
#include <Brisquel/ui/theme/motion/ProgramOutput.h>
#include <Brisquel/ui/theme/motion/VBlankFrameSource.h>

#include <gmock/gmock.h>
#include <chrono>
#include <juce_gui_basics/juce_gui_basics.h>
#include <future>
#include <support/TempHome.h>
#include <support/TestEnvironment.h>
#include <sys/stat.h>

using namespace bq2::motion;

namespace
{
/** A frame source that records what the animator told it; frames come from the manual clock. */
struct RecordingSource : FrameSource
{
    explicit RecordingSource (std::vector<bool>& log) : calls (log) {}
    void setRunning (bool shouldRun) override { calls.push_back (shouldRun); }
    // A reference to the test's own log, so the calls stay readable whatever the animator does
    // with its source.
    std::vector<bool>& calls;
};

// The desktop's setting is read by a thread of its own that runs a program, and the program
// reads the environment that other tests change: no test here asks the real desktop.
bool desktopWithMotion()
{
    // The answer is to the question whether motion is reduced, so false means that animations are
    // on.
    return false;
}

// The order of the members matters: the log and the counter exist before the animator whose
// factory writes to them, and the animator and seen exist before the value that uses both.
// Destruction runs the other way round, so the value goes first.
struct Motion : ::testing::Test
{
    Motion()
    {
        // A start other than 0 makes sure that progress is measured from the glide's start and not
        // from the clock's zero.
        animator.setClock (100.0);
    }

    std::vector<bool> clockCalls;
    int sourcesMade = 0;
    // The frame callback is ignored, so time moves only when a test sets or advances the clock.
    Animator animator { [this] (FrameCallback) -> std::unique_ptr<FrameSource>
                        {
                            ++sourcesMade;
                            return std::make_unique<RecordingSource> (clockCalls);
                        },
                        desktopWithMotion };
    std::vector<float> seen;
    AnimatedValue value { animator, 0.0f, [this] (float x) { seen.push_back (x); } };
};
} // namespace

TEST (CubicBezier, matchesTheCurvesInUse)
{
    // Includes x outside 0 to 1, where the result is held at the nearer end: -0.5 gives 0 and 1.5
    // gives 1.
    const struct
    {
        Easing easing;
        float x, y;
    } cases[] = {
        { Easing::standard(), 0.25f, 0.7274f }, { Easing::standard(), 0.5f, 0.9296f },
        { Easing::standard(), 0.75f, 0.9875f }, { Easing::inOut(), 0.5f, 0.5f },
        { Easing::gentle(), 0.0f, 0.0f },       { Easing::gentle(), 1.0f, 1.0f },
        { Easing::gentle(), -0.5f, 0.0f },      { Easing::gentle(), 1.5f, 1.0f },
        { { 0.0f, 0.0f, 1.0f, 1.0f }, 0.3f, 0.3f }, // the straight line
    };
    // The expected values have four decimals, so the tolerance is half a unit of the last one.
    for (const auto& c : cases)
        EXPECT_NEAR (cubicBezier (c.easing, c.x), c.y, 5.0e-5f) << c.x;
}

TEST_F (Motion, aGlideFollowsItsEasingAndEndsExactlyOnTheTargetWithinItsDuration)
{
    value.animateTo (10.0f, 0.4);
    EXPECT_TRUE (animator.isRunning (value));
    EXPECT_EQ (clockCalls, std::vector<bool> { true });

    animator.setClock (100.1);
    // 0.1 of 0.4 seconds is a quarter of the way in time.
    EXPECT_NEAR (value.getValue(), 10.0f * cubicBezier (Easing::standard(), 0.25f), 1.0e-4f);
    animator.setClock (100.2);
    // Half the time has passed, and the standard curve gives 0.9296 there, times 10.
    EXPECT_NEAR (value.getValue(), 9.296f, 1.0e-3f);
    EXPECT_TRUE (animator.isClockRunning());

    animator.setClock (100.4);
    // Compared exactly: the last frame has to deliver the target itself, not an eased value close
    // to it.
    EXPECT_EQ (value.getValue(), 10.0f);
    EXPECT_EQ (seen.back(), 10.0f);
    EXPECT_FALSE (animator.isRunning (value));
    EXPECT_EQ (clockCalls, (std::vector<bool> { true, false })) << "the clock stops in the frame the last glide ends";

    const auto calls = seen.size();
    animator.advanceClock (0.1);
    EXPECT_EQ (seen.size(), calls) << "an idle animator delivers nothing";
    EXPECT_EQ (sourcesMade, 1);
}

TEST_F (Motion, zeroDurationsAndReducedMotionJumpAtOnce)
{
    value.animateTo (3.0f, 0.0);
    // The callback runs inside animateTo, before any clock step.
    EXPECT_EQ (seen, std::vector<float> { 3.0f });
    value.animateTo (3.0f, 0.0);
    EXPECT_EQ (seen.size(), 1u) << "no call when the value is already there";

    animator.setReducedMotion (true);
    EXPECT_TRUE (animator.isReducedMotion());
    value.animateTo (5.0f, 0.5);
    EXPECT_EQ (seen, (std::vector<float> { 3.0f, 5.0f }));
    EXPECT_FALSE (animator.isRunning (value));
    EXPECT_TRUE (clockCalls.empty()) << "a snap never starts the clock";

    // The user's setting is still on at this point, so a false result can come only from the
    // forced value.
    animator.forceReducedMotion (false);
    EXPECT_FALSE (animator.isReducedMotion()) << "the forced value wins over the user's setting";
}

TEST_F (Motion, reducingMotionWhileGlidesRunSnapsThemAndStopsTheClock)
{
    AnimatedValue other { animator, 1.0f };
    value.animateTo (8.0f, 1.0);
    other.animateToZero (1.0);
    animator.advanceClock (0.1);

    animator.setReducedMotion (true);
    // No clock step lies in between: the values arrive within setReducedMotion itself.
    EXPECT_EQ (value.getValue(), 8.0f);
    EXPECT_EQ (other.getValue(), 0.0f);
    EXPECT_FALSE (animator.isClockRunning());
    EXPECT_EQ (clockCalls.back(), false);
}

TEST_F (Motion, askingForTheRunningTargetKeepsTheGlideAndANewTargetStartsFromHere)
{
    value.animateTo (10.0f, 1.0);
    animator.advanceClock (0.5);
    const auto halfway = value.getValue();
    // Had this restarted the glide, the next 0.5 seconds would be a tenth of 5 seconds and the
    // value would still be on its way.
    value.animateTo (10.0f, 5.0);
    animator.advanceClock (0.5);
    EXPECT_EQ (value.getValue(), 10.0f) << "the second request did not restart the timing";

    value.animateTo (0.0f, 1.0, Easing::inOut());
    animator.advanceClock (0.5);
    // The inOut curve is symmetric, so half the time is half the way from 10 down to 0.
    EXPECT_NEAR (value.getValue(), 5.0f, 1.0e-4f);
    EXPECT_GT (halfway, 0.0f);

    // Also ends the glide that is still under way, so the next request meets an idle value.
    value.jumpTo (2.0f);
    value.animateTo (2.0f, 1.0);
    EXPECT_FALSE (animator.isRunning (value)) << "an idle value asked for its own value stays idle";
}

TEST_F (Motion, aDelayHoldsTheStartValueAndANegativeDelayCountsAsNone)
{
    value.animateTo (1.0f, 0.2, Easing::gentle(), 0.3);
    animator.advanceClock (0.25);
    // 0.25 is still inside the delay of 0.3. The next step reaches 0.5, which is delay plus
    // duration.
    EXPECT_EQ (value.getValue(), 0.0f);
    animator.advanceClock (0.25);
    EXPECT_EQ (value.getValue(), 1.0f);

    AnimatedValue other { animator, 0.0f };
    other.animateTo (1.0f, 0.2, Easing::gentle(), -1.0);
    animator.advanceClock (0.2);
    EXPECT_EQ (other.getValue(), 1.0f);
}

TEST_F (Motion, valuesStartedStoppedOrDestroyedByCallbacksDuringAFrameAreHandled)
{
    auto doomed = std::make_unique<AnimatedValue> (animator, 0.0f);
    int doomedCalls = 0;
    doomed->setCallback ([&] (float) { ++doomedCalls; });

    // The first value's callback destroys the second in the middle of the frame.
    value.setCallback ([&] (float) { doomed.reset(); });
    // Started first so that its callback runs before the second value's turn in the same frame.
    value.animateTo (1.0f, 1.0);
    doomed->animateTo (1.0f, 1.0);
    animator.advanceClock (0.5);
    // The destroyed value was still in the running list when the frame began, and it must not be
    // called any more.
    EXPECT_EQ (doomedCalls, 0);
    EXPECT_FALSE (animator.isRunning (value) && doomed != nullptr);

    // A callback that starts its value again on arrival keeps it in the running list.
    AnimatedValue pulse { animator, 0.0f };
    pulse.setCallback ([&] (float x)
                       {
                           // The exact comparison is sound because a glide ends on the target
                           // itself.
                           if (x == 1.0f)
                               pulse.animateTo (0.0f, 1.0);
                       });
    pulse.animateTo (1.0f, 0.1);
    // Runs past the 0.1 second glide, so the value arrives and its callback starts the way back
    // within this frame.
    animator.advanceClock (0.2);
    EXPECT_TRUE (animator.isRunning (pulse));
    EXPECT_EQ (pulse.getTarget(), 0.0f);

    {
        // Destroyed while its glide runs, so it has to leave the animator's list on its own.
        AnimatedValue shortLived { animator, 0.0f };
        shortLived.animateTo (1.0f, 1.0);
    }
    // Two seconds end the glides still running. An entry left behind by the destroyed value would
    // keep the clock going.
    animator.advanceClock (2.0);
    EXPECT_FALSE (animator.isClockRunning());
}

TEST (MotionOnADesktopWithoutAnimations, valuesJumpUnlessMotionIsForcedOn)
{
    // The second function reports reduced motion, as a desktop with animations switched off would.
    Animator animator { FrameSourceFactory {}, [] { return true; } };
    AnimatedValue value { animator, 0.0f };
    animator.setClock (0.0);
    EXPECT_TRUE (animator.isReducedMotion());
    value.animateTo (1.0f, 0.5);
    EXPECT_EQ (value.getValue(), 1.0f) << "the desktop's setting counts as the user's does";
    EXPECT_FALSE (animator.isRunning (value));

    animator.forceReducedMotion (false);
    value.animateTo (0.0f, 0.5);
    EXPECT_TRUE (animator.isRunning (value)) << "the forced value wins over the desktop's";
}

TEST (MotionWithoutFrames, anEmptyFactoryAdvancesOnlyThroughTheManualClock)
{
    Animator animator { FrameSourceFactory {}, desktopWithMotion };
    AnimatedValue value { animator, false };
    animator.setClock (0.0);
    value.animateToBool (true, 0.5);
    EXPECT_TRUE (animator.isRunning (value));
    // A glide can be running while no clock is: without a frame source nothing starts ticking.
    EXPECT_FALSE (animator.isClockRunning());
    animator.setClock (0.5);
    EXPECT_EQ (value.getValue(), 1.0f);
    EXPECT_FALSE (animator.isRunning (value));
}

TEST (VBlankFrames, stoppingAndStartingInOneLoopTurnKeepsTheAttachment)
{
    juce::Component component;
    int frames = 0;
    // The component is declared first because the source keeps a plain pointer to it.
    VBlankFrameSource source { &component, [&] { ++frames; } };
    EXPECT_FALSE (source.hasAttachment());

    source.setRunning (true);
    EXPECT_TRUE (source.hasAttachment());
    source.setRunning (false);
    // Comes before the loop has had a turn, so the stop still waiting must find frames wanted
    // again and leave the attachment alone.
    source.setRunning (true);
    // Lets the loop run for 20 milliseconds, enough for the deferred stop to be delivered.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (source.hasAttachment());

    source.setRunning (false);
    EXPECT_TRUE (source.hasAttachment()) << "removed later, never from inside a frame";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (source.hasAttachment());
    EXPECT_EQ (frames, 0) << "a component without a window gets no frames";
}

TEST (VBlankFrames, aSourceDestroyedBeforeItsDeferredStopIsNotTouched)
{
    juce::Component component;
    {
        VBlankFrameSource source { &component, [] {} };
        source.setRunning (true);
        source.setRunning (false);
    }
    // The stop requested in the block is due only now, after the source is gone.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // There is no value to compare; getting here without touching the destroyed source is the
    // check.
    SUCCEED();
}

TEST (DesktopMotionSetting, readsTheAnimationsKeyOfAGtkSettingsFile)
{
    struct Case
    {
        const char* text;
        std::optional<bool> animations;
    };
    // The key counts without a section header, with spaces around the equals sign, in any case of
    // TRUE and with Windows line ends. No value means the file does not answer, which is different
    // from false.
    const Case cases[] = {
        { "[Settings]\ngtk-enable-animations=0\n", false },
        { "[Settings]\ngtk-enable-animations = false\n", false },
        { "[Settings]\ngtk-enable-animations=1", true },
        { "gtk-enable-animations=TRUE\r\n", true },
        { "[Settings]\ngtk-theme-name=Adwaita\n", std::nullopt },
        { "gtk-enable-animations-later=0\ngtk-enable-animations\n", std::nullopt }, // other keys, no value
        { "gtk-enable-animations=maybe\n", std::nullopt },
        { "gtk-enable-animations=0\ngtk-enable-animations=1\n", true }, // the last one counts
        { "", std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (bq2::motion::animationsInGtkSettings (c.text), c.animations);
    }
}

TEST (DesktopMotionSetting, asksAProgramForItsAnswerWithinItsTime)
{
    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        std::optional<juce::String> answer;
    };
    // The answer is the raw output, line end included. A non-zero exit code discards it even
    // though the text was printed.
    const Case cases[] = {
        { "an answer", { "/bin/echo", "false" }, juce::String ("false\n") },
        { "a failure", { "/bin/sh", "-c", "echo true; exit 3" }, std::nullopt },
        { "no such program", { "/nonexistent/gsettings" }, std::nullopt },
        { "past its time", { "/bin/sleep", "30" }, std::nullopt },
        // what it started still holds the output open: the answer is taken when the time is up
        { "a process left behind", { "/bin/sh", "-c", "/bin/sleep 5 & echo true" }, juce::String ("true\n") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ (runForOutput (c.arguments, 500), c.answer);
        // Far more than the 500 milliseconds allowed, for slow machines, yet less than the 30
        // seconds the sleeping program would take.
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (20)) << "it did not wait for the program";
    }
}

// A named pipe in place of a settings file once held the reading in open() for ever, and the
// window's exit waits for the reading.
TEST (DesktopMotionSetting, aSettingsFileThatIsANamedPipeIsPassedOverWithoutWaiting)
{
    const qv_test::ScopedTempFolder config;
    const qv_test::ScopedEnvironment xdg ("XDG_CONFIG_HOME", config.get().getFullPathName());
    for (const auto* folder : { "gtk-4.0", "gtk-3.0" })
        ASSERT_TRUE (config.get().getChildFile (folder).createDirectory());
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here.
    ASSERT_EQ (::mkfifo (config.get().getChildFile ("gtk-4.0/settings.ini").getFullPathName().toRawUTF8(), 0600), 0);
    // A value of 0 switches animations off, so the reading has to report reduced motion as true.
    ASSERT_TRUE (config.get().getChildFile ("gtk-3.0/settings.ini").replaceWithText ("[Settings]\ngtk-enable-animations=0\n"));

    // Runs on its own thread so the wait can be timed. The future is declared after the
    // environment change and is destroyed before it, so the variable holds for as long as the
    // thread reads.
    auto reading = std::async (std::launch::async, bq2::motion::readDesktopReducesMotion);
    ASSERT_EQ (reading.wait_for (std::chrono::seconds (20)), std::future_status::ready) << "it waited for a writer";
    EXPECT_TRUE (reading.get()) << "the regular file after the pipe is still read";
}
