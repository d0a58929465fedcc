/*
 * Drives a TimelineView as a user would and checks what it shows, what it sends out and what it
 * repaints. The fixture puts the view in a real test window. Mouse, wheel and key events go in
 * there, and the results are read back from the shared ViewState, from a recorder that stands in
 * for the timeline's owner, from screenshots and from paint counters. Two kinds of time are at
 * work: animations move when a test advances the stage's clock, while repaints and background
 * pictures need the message loop to be pumped. The recorder stores requests without carrying them
 * out, so a test changes the state or the model itself when it needs the owner's reaction. The
 * limits test at the end does without the window and calls the view directly.
 */
#include "SpectrumFixtures.h"
#include "SpokenRecording.h"

#include <Brisquel/ui/theme/motion/Animator.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/timeline/layers/AccessibleTexts.h>
#include <Brisquel/ui/timeline/view/TimelineView.h>
#include <Brisquel/ui/timeline/voice/VoiceViews.h>
#include <Brisquel/ui/widgets/base/MotionRoot.h>

#include <gtest/gtest.h>
#include <qv_gui/accessibility/ScreenReader.h>

using namespace bq_ui;
using namespace bq_ui::timeline;
using namespace bq_ui_timeline_test;

namespace
{
/** Records every intent the timeline sends, with the owner's answers as settable flags. */
struct RecordingIntents : Intents
{
    // The log holds the call and its argument as text, so a test can compare a whole sequence as
    // one string. Nothing here touches ViewState: after "selectLane 0" is logged the lane is still
    // closed until the test calls state.selectLane().
    void selectLane (int laneId) override { calls.add ("selectLane " + juce::String (laneId)); }
    void clearSelection() override { calls.add ("clearSelection"); }
    void selectSpot (int clip, const SpotRef& spot, bool extend) override
    {
        // The suffix appears only for an extending selection, so a plain press on a spot of clip 0
        // logs exactly "selectSpot 0".
        calls.add ("selectSpot " + juce::String (clip) + (extend ? " extend" : ""));
        selectedSpots.push_back (spot);
    }
    void seek (double seconds) override
    {
        calls.add ("seek");
        seeks.push_back (seconds);
    }
    void toggleViewSettings (juce::Component&) override { calls.add ("toggleViewSettings"); }
    void applySpotIntents (const std::vector<LaneEdit>& list) override
    {
        // Edits from successive calls are appended in order. That lets a test read a whole gesture
        // from one list: beginEdit at the front, the changes between, endEdit at the back.
        calls.add ("applySpotIntents");
        edits.insert (edits.end(), list.begin(), list.end());
    }
    // Refreshes are counted rather than logged, so they cannot disturb the tests that compare the
    // joined call log exactly.
    void refresh() override { ++refreshes; }
    void stopHearing() override { calls.add ("stopHearing"); }
    void toggleLaneSwitch (int laneId) override { calls.add ("toggleLaneSwitch " + juce::String (laneId)); }
    void hearLane (int laneId) override { calls.add ("hearLane " + juce::String (laneId)); }
    void setFollowPlayhead (bool follow) override { calls.add (follow ? "follow on" : "follow off"); }
    void drawCurveStroke (const BandStroke& stroke) override { strokes.push_back (stroke); }
    bool isBusy() override { return busy; }
    bool canEdit() override { return editable; }
    void setLoopRange (juce::Range<double> range) override { loops.push_back (range); }
    // The return value is the owner's answer. With loopToggles false the owner declines, and the
    // view is expected to treat the click on the loop as a seek.
    bool toggleLooping() override
    {
        calls.add ("toggleLooping");
        return loopToggles;
    }

    // Looks through the edits gathered since the list was last cleared, so a test that checks a
    // second gesture must clear the list first.
    bool has (LaneEditType type) const
    {
        return std::any_of (edits.begin(), edits.end(), [type] (const LaneEdit& e) { return e.type == type; });
    }

    juce::StringArray calls;
    std::vector<double> seeks;
    std::vector<SpotRef> selectedSpots;
    std::vector<LaneEdit> edits;
    std::vector<BandStroke> strokes;
    std::vector<juce::Range<double>> loops;
    // The defaults describe an owner that is idle, allows editing and agrees to switch looping. A
    // test changes a flag just before the gesture it should affect.
    int refreshes = 0;
    bool busy = false, editable = true, loopToggles = true;
};

/** The window's content: a manual animation clock above the timeline. */
struct Stage : juce::Component,
               bq2::widgets::MotionRoot
{
    // The clock gets its starting time before the view is added, so the view already finds a set
    // clock when it joins the stage. Starting at 10 rather than 0 means that an animation's start
    // time is not zero.
    Stage (ViewState& state, Intents& intents) : view (state, intents)
    {
        clock.setClock (10.0);
        setSize (1280, 640);
        addAndMakeVisible (view);
        view.setBounds (getLocalBounds());
    }
    bq2::motion::Animator& animator() override { return clock; }

    // Declared before the view, so it is constructed first and destroyed last, and the view has a
    // live animator for its whole lifetime.
    bq2::motion::Animator clock { bq2::motion::FrameSourceFactory {} };
    TimelineView view;
};

// Delivers pending messages such as repaints. It does not move the stage's clock, so a
// half-finished fade stays at the same point however long this runs.
void pump (int milliseconds = 60)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until the condition holds, at most two seconds. */
bool pumpUntil (const std::function<bool()>& condition)
{
    // The condition is tested before each wait, so one that already holds costs no time. It is
    // called once more for the result and must therefore give the same answer when asked twice.
    for (int i = 0; i < 100 && ! condition(); ++i)
        pump (20);
    return condition();
}

/** A clip of `seconds` with a view model of every lane and no audio, for the range limits. */
TimelineModel plainTimeline (double seconds)
{
    // The clip gets no spectrum blocks, and the length is free. The limits test uses this for
    // files of 0.01 s and 7200 s, for which synthesised speech would be no use.
    TimelineModel m;
    Clip clip;
    clip.end = seconds;
    clip.viewModel = BuiltRecording (seconds).build();
    clip.sourceId = "plain";
    m.clips.push_back (clip);
    return m;
}

// An unconditional command is reported as handled even when it can change nothing. At the largest
// zoom a plain zoomIn returns false, while the unconditional one returns true and leaves the range
// as it was.
bq2::shortcuts::Command command (bq2::shortcuts::Action action, bool unconditional = false)
{
    bq2::shortcuts::Command c;
    c.action = action;
    c.unconditional = unconditional;
    return c;
}

struct TimelineWindow : ::testing::Test
{
    void SetUp() override
    {
        // A fatal failure here skips the test body, but GoogleTest still runs TearDown(), which
        // then resets pointers that are still null.
        ASSERT_GT (speech().seconds(), 3.0) << "espeak-ng gave no speech";
        // The fixture keeps its own copy of the model. Tests derive changed versions from it and
        // can hand the original back to the view afterwards.
        model = fixtureTimeline (speech());
        // the spectral views read the same speech through a spectrum source
        model.clips[0].spectrumBlocks.push_back (blockOver (std::make_shared<FixedSource> (speech().sampleRate, speech().samples), 101, 102));
        // The stage must exist before the window, which is given a reference to it as content. The
        // model goes in first as well, so the window's first paint already has lanes to show.
        stage = std::make_unique<Stage> (state, intents);
        view().setModel (model);
        window = std::make_unique<qv_test::GuiTestWindow> (*stage, 1280, 640);
        pump();
    }

    void TearDown() override
    {
        // The window goes first because it refers to the stage's component. The state and the
        // intents, which the view refers to, are declared before the stage and so outlive it.
        window.reset();
        stage.reset();
    }

    TimelineView& view() { return stage->view; }
    juce::Component& voice() { return *view().getVoice(); }
    juce::Component& ruler() { return *view().getRuler(); }
    // Reads the fixture's model, not the one the view currently holds. After view().setModel
    // (changed) this still returns the original spots, so a test can ask where a removed pause
    // used to be. The lane must exist, as the pointer is dereferenced unchecked.
    const LaneModel& lane (int id) const { return *model.clips[0].viewModel->findLane (id); }
    int xOf (double t)
    {
        // The result counts from the left edge of the tracks, so positions in the view or in a
        // screenshot need voice().getX() or the track area's x added. With 0 to 10 s visible
        // across 1000 px, 2.5 s lands at 250. A view without width gives 0 instead of a mapping
        // over no pixels.
        return view().visibleRange().width > 0
                   ? TimeMapping { view().visibleRange().start, view().visibleRange().end, (double) view().visibleRange().width }.xForTime (t)
                   : 0;
    }
    // 1 stands for the whole timeline in view. A notched wheel or a key command glides to its
    // target, so call glideToEnd() before comparing this with the expected factor.
    double factor() { return zoomFactor (state, model.timeRange()); }
    // One second of animation time is longer than the glides and fades tested here, so afterwards
    // the view rests on its target values.
    void glideToEnd() { stage->clock.advanceClock (1.0); }

    juce::Image screenshot (const char* name)
    {
        // Pending repaints must be delivered before the capture, or the image would show the state
        // before the last change.
        pump();
        return window->snapshot (qv_test::getScreenshotFolder ("bq_ui_timeline").getChildFile (name));
    }

    TimelineModel model;
    // State and intents are declared before the stage so that they are destroyed after it: the
    // view inside the stage holds on to both.
    ViewState state;
    RecordingIntents intents;
    std::unique_ptr<Stage> stage;
    std::unique_ptr<qv_test::GuiTestWindow> window;
};
} // namespace

TEST_F (TimelineWindow, showsTheRecordingWithItsLanesAndRows)
{
    state.selectLane (LaneId::pauses);
    view().setLoopRange (LoopState { 1.0, 2.5, true });
    view().setPlayheadSource ([] { return PlayheadState { 3.0, false }; });
    // Setting a source does not by itself stand for a new position in these tests;
    // updatePlayhead() is the step that reads the source and places the playhead.
    view().updatePlayhead();
    const auto image = screenshot ("timeline-view.png");

    EXPECT_EQ (view().getLayout().laneTracks.size(), 6u);
    ASSERT_NE (view().getLaneTrack (2), nullptr);
    EXPECT_TRUE (view().getPlayhead()->isVisible());
    // The playhead component begins 5 px to the left of the time it marks, hence the subtraction.
    EXPECT_EQ (view().getPlayhead()->getX(), view().getLayout().trackArea.getX() + xOf (3.0) - 5);
    // the voice row shows the waveform: bright contour somewhere mid-row at a spoken word
    const auto voiceArea = voice().getBounds();
    // One sample in four pixels along the middle of the row, so more than 20 hits means bright
    // contour at 21 or more separate places, not one stray line.
    int lit = 0;
    for (int x = voiceArea.getX(); x < voiceArea.getRight(); x += 4)
        if (brightness (image.getPixelAt (x, voiceArea.getCentreY())) > 60.0f)
            ++lit;
    EXPECT_GT (lit, 20) << "no waveform in the voice row";
}

TEST_F (TimelineWindow, wheelAndKeysZoomAroundTheirAnchorsWithinTheLimits)
{
    const auto full = model.timeRange();
    const auto anchorX = 400;
    // Taken before the first zoom: the time at pixel 400 is the start plus 400/width of the
    // visible length. The same sum after the glide must give the same time.
    const auto anchorTime = view().visibleRange().start
                            + (view().visibleRange().end - view().visibleRange().start) * anchorX / view().visibleRange().width;

    // a notched wheel glides by root two; two more notches during the glide multiply its target
    window->turnWheel (voice(), { anchorX, 100 }, 0.2f);
    // The clock has not moved since the first notch, so the glide is still at its beginning. If a
    // notch multiplied the current factor instead of the target, the three would not add up to
    // root two cubed, about 2.83.
    window->turnWheel (voice(), { anchorX, 100 }, 0.2f);
    window->turnWheel (voice(), { anchorX, 100 }, 0.2f);
    glideToEnd();
    EXPECT_NEAR (factor(), std::pow (std::sqrt (2.0), 3.0), 1e-6);
    const auto v = view().visibleRange();
    EXPECT_NEAR (v.start + (v.end - v.start) * anchorX / v.width, anchorTime, 1e-3) << "the time under the pointer stays";

    // a trackpad delta of 0.08 zooms by exactly root two at once
    const auto before = factor();
    // The fourth argument marks smooth trackpad input, which takes effect without a glide: the
    // factor is checked with no advance of the clock.
    window->turnWheel (voice(), { anchorX, 100 }, 0.08f, true);
    EXPECT_NEAR (factor(), before * std::sqrt (2.0), 1e-6);
    EXPECT_TRUE (view().zoomSettling());

    // keys: zoom out, zoom to fit, then refusals
    EXPECT_TRUE (view().handleIntent (command (bq2::shortcuts::Action::zoomOut)));
    glideToEnd();
    EXPECT_NEAR (factor(), before, 1e-6);
    EXPECT_TRUE (view().handleIntent (command (bq2::shortcuts::Action::zoomToFit)));
    glideToEnd();
    // Fitting clears the stored zoom rather than storing a factor of 1, which is why the next
    // zoomToFit and zoomOut find nothing to do and return false.
    EXPECT_FALSE (state.getZoom().has_value());
    EXPECT_FALSE (view().handleIntent (command (bq2::shortcuts::Action::zoomToFit))) << "nothing zoomed";
    EXPECT_FALSE (view().handleIntent (command (bq2::shortcuts::Action::zoomOut)));

    // The largest factor is the one that leaves half a second visible. A 10 s timeline would reach
    // it at factor 20.
    zoomTo (state, maxZoomFactor (full.getLength()), 1.0, full);
    EXPECT_NEAR (view().visibleRange().end - view().visibleRange().start, 0.5, 1e-9);
    EXPECT_FALSE (view().handleIntent (command (bq2::shortcuts::Action::zoomIn))) << "at the largest factor";
    EXPECT_FALSE (view().getZoomRow()->getChildComponent (1)->isEnabled()) << "zoom in disabled on the zoom row";
    // An unconditional command still respects the limit: it counts as handled, yet the visible
    // length stays at 0.5 s.
    EXPECT_TRUE (view().handleIntent (command (bq2::shortcuts::Action::zoomIn, true)));
    glideToEnd();
    EXPECT_NEAR (view().visibleRange().end - view().visibleRange().start, 0.5, 1e-9);
}

TEST_F (TimelineWindow, horizontalWheelScrollsOnlyWhenZoomedAndStopsFollowing)
{
    // The last argument is the horizontal delta. With the whole timeline in view there is nowhere
    // to scroll, so the gesture must not create a zoom either.
    window->turnWheel (voice(), { 300, 100 }, 0.0f, true, 0.3f);
    EXPECT_FALSE (state.getZoom().has_value());

    state.setFollowPlayhead (true);
    zoomTo (state, 4.0, 0.0, model.timeRange());
    // Start and length are read after zoomTo(), because the scroll distance is measured in visible
    // lengths: a delta of -0.25 moves right by a quarter of what is shown, or 0.5 s with 2 s in
    // view.
    const auto start = view().visibleRange().start;
    const auto length = view().visibleRange().end - start;
    window->turnWheel (voice(), { 300, 100 }, 0.0f, true, -0.25f);
    EXPECT_NEAR (view().visibleRange().start, start + 0.25 * length, 1e-9);
    // Scrolling by hand switches following off. Otherwise the next playhead update during playback
    // would pull the view back.
    EXPECT_FALSE (state.getFollowPlayhead());

    // one screen to the right, clamped at the end
    window->turnWheel (voice(), { 300, 100 }, 0.0f, true, -5.0f);
    // At factor 4 the timeline is four visible lengths long, so a delta of -5 asks for more than
    // exists, and the view stops with its end on the timeline's end.
    EXPECT_NEAR (view().visibleRange().end, model.timeRange().getEnd(), 1e-9);
}

TEST_F (TimelineWindow, aPinchZoomsAroundThePointerAndTinyScalesDoNothing)
{
    auto& peer = window->getPeer();
    window->moveMouse (voice(), { 500, 100 });
    // The peer expects positions relative to its own component, so the point goes from the voice
    // row to the screen and then back by the peer's screen position.
    const auto at = voice().localPointToGlobal (juce::Point<int> (500, 100)).toFloat() - peer.getComponent().getScreenPosition().toFloat();
    // A scale this close to 1 counts as no pinch. If it were applied, the state would hold a zoom
    // and the view would no longer count as fitted.
    peer.handleMagnifyGesture (juce::MouseInputSource::InputSourceType::mouse, at, juce::Time::currentTimeMillis(), 1.0000005f);
    EXPECT_FALSE (state.getZoom().has_value());

    const auto timeUnder = view().visibleRange().start
                           + (view().visibleRange().end - view().visibleRange().start) * 500.0 / view().visibleRange().width;
    peer.handleMagnifyGesture (juce::MouseInputSource::InputSourceType::mouse, at, juce::Time::currentTimeMillis(), 2.0f);
    // The factor is already 2 without the clock moving: a pinch follows the fingers directly
    // instead of gliding.
    EXPECT_NEAR (factor(), 2.0, 1e-6);
    const auto v = view().visibleRange();
    EXPECT_NEAR (v.start + (v.end - v.start) * 500.0 / v.width, timeUnder, 1e-3);
    EXPECT_TRUE (view().zoomSettling());
}

TEST_F (TimelineWindow, playingTurnsPagesOrKeepsThePlayheadCentred)
{
    PlayheadState playhead { 0.5, true };
    // The source captures the local by reference, so a later assignment to `playhead` reaches the
    // view at the next updatePlayhead().
    view().setPlayheadSource ([&playhead] { return playhead; });
    zoomTo (state, 4.0, 0.0, model.timeRange());
    view().updatePlayhead();
    const auto v = view().visibleRange();
    const auto secondsPerPixel = (v.end - v.start) / v.width;
    // The page turns 40 px before the right edge, but with a very narrow view a quarter of the
    // visible length is used instead. With 2 s across 1000 px, 40 px are 0.08 s, well under the
    // quarter of 0.5 s, so the margin is 0.08 s.
    const auto margin = std::min (40.0 * secondsPerPixel, (v.end - v.start) / 4.0);

    // One millisecond short of the margin, then 10 ms past it, so the two updates enclose the
    // exact point where the page turns.
    playhead.seconds = v.end - margin - 0.001;
    view().updatePlayhead();
    EXPECT_EQ (view().visibleRange().start, v.start) << "still before the margin";
    playhead.seconds = v.end - margin + 0.01;
    view().updatePlayhead();
    EXPECT_NEAR (view().visibleRange().start, playhead.seconds - margin, 1e-9) << "a page turned, the playhead 40 px from the left";

    state.setFollowPlayhead (true);
    playhead.seconds += 0.3;
    view().updatePlayhead();
    const auto w = view().visibleRange();
    // One pixel of tolerance is needed because the start is rounded to whole pixels, which can put
    // the playhead slightly off the centre.
    EXPECT_NEAR ((w.start + w.end) / 2.0, playhead.seconds, secondsPerPixel);
    EXPECT_NEAR (std::round (w.start / secondsPerPixel) * secondsPerPixel, w.start, 1e-9) << "whole pixels";
    EXPECT_TRUE (view().getPlayhead()->isVisible());

    // Following depends on the playing flag, not on the follow setting: that is still on here, and
    // the moved playhead must leave the range alone.
    playhead.playing = false;
    playhead.seconds = 0.1;
    view().updatePlayhead();
    EXPECT_EQ (view().visibleRange().start, w.start) << "stopped: nothing follows";
}

TEST_F (TimelineWindow, rulerDragsSetTheLoopAndClicksSeekOrToggleIt)
{
    const auto y = ruler().getHeight() / 2;
    // 5 px is still a click: it seeks
    window->pressMouse (ruler(), { 200, y });
    window->dragMouse (ruler(), { 205, y });
    window->releaseMouse (ruler(), { 205, y });
    EXPECT_TRUE (intents.loops.empty());
    ASSERT_EQ (intents.seeks.size(), 1u);
    // The seek goes to where the button was released, 205, not to where it was pressed, 200.
    EXPECT_NEAR (intents.seeks[0], view().timeAtX (205.0f), 1e-9);

    // 6 px and more set a loop, in either direction
    window->pressMouse (ruler(), { 500, y });
    // Dragged from right to left on purpose: the loop must still come out with its start at 300 px
    // and its end at 500 px.
    window->dragMouse (ruler(), { 300, y });
    window->releaseMouse (ruler(), { 300, y });
    ASSERT_EQ (intents.loops.size(), 1u);
    EXPECT_NEAR (intents.loops[0].getStart(), view().timeAtX (300.0f), 1e-9);
    EXPECT_NEAR (intents.loops[0].getEnd(), view().timeAtX (500.0f), 1e-9);
    ASSERT_TRUE (view().getLoop().has_value());
    // A freshly dragged loop is switched on without a further click.
    EXPECT_TRUE (view().getLoop()->enabled);

    // a click over the loop switches looping; when the owner declines it seeks
    window->click (ruler(), { 400, y });
    EXPECT_TRUE (intents.calls.contains ("toggleLooping"));
    EXPECT_FALSE (view().getLoop()->enabled);
    // Still the single seek from the first gesture: when the owner accepts the switch, the click
    // is used up.
    EXPECT_EQ (intents.seeks.size(), 1u);
    intents.loopToggles = false;
    window->click (ruler(), { 400, y });
    EXPECT_EQ (intents.seeks.size(), 2u);

    // a busy owner: no loop drag, the release seeks
    intents.busy = true;
    window->pressMouse (ruler(), { 600, y });
    window->dragMouse (ruler(), { 700, y });
    window->releaseMouse (ruler(), { 700, y });
    // The loop count stays at the one drag made before the owner became busy, although this drag
    // covers 100 px. The gesture falls back to a click and adds the third seek.
    EXPECT_EQ (intents.loops.size(), 1u);
    EXPECT_EQ (intents.seeks.size(), 3u);

    // the same loop again changes nothing
    const auto kept = view().getLoop();
    view().setLoopRange (kept);
    EXPECT_EQ (view().getLoop(), kept);
}

TEST_F (TimelineWindow, aDragOnTheVoiceSetsTheLoopWithNoLaneOpen)
{
    // With no lane open the voice row answers like the ruler: 80 px of movement make a loop.
    window->pressMouse (voice(), { 100, 120 });
    window->dragMouse (voice(), { 180, 120 });
    window->releaseMouse (voice(), { 180, 120 });
    ASSERT_EQ (intents.loops.size(), 1u);
    EXPECT_NEAR (intents.loops[0].getStart(), view().timeAtX (100.0f), 1e-9);
    // 600 px is outside the loop from 100 to 180 px, so the click seeks rather than switching
    // looping.
    window->click (voice(), { 600, 120 });
    ASSERT_EQ (intents.seeks.size(), 1u);
    EXPECT_NEAR (intents.seeks[0], view().timeAtX (600.0f), 1e-9);
}

TEST_F (TimelineWindow, aBrushStrokeOnTheLevelCurveSendsItsBand)
{
    state.selectLane (LaneId::level);
    pump();
    const auto h = (float) voice().getHeight();
    // The press has to land on the curve, or it would be an ordinary click. The assertion on
    // brushTargetAt() below confirms that the middle of the row is such a place.
    const juce::Point<int> press { 500, voice().getHeight() / 2 };

    window->moveMouse (voice(), press);
    ASSERT_TRUE (view().brushTargetAt (press.toFloat()).has_value());
    // Hovering alone changes the voice row's title to the drawing hint, before a button is
    // pressed.
    EXPECT_EQ (voice().getTitle(), bq2::text::get (bq2::text::TextId::drawVolumeChange));

    window->pressMouse (voice(), press);
    // 2 px are not yet a stroke, so no refresh is requested. The next move, 35 px from the press,
    // passes the threshold and brings the first one.
    window->dragMouse (voice(), press.translated (0, -2));
    EXPECT_EQ (intents.refreshes, 0) << "inside the dead zone";
    window->dragMouse (voice(), press.translated (0, -35));
    EXPECT_EQ (intents.refreshes, 1) << "the stroke became a drag";
    window->releaseMouse (voice(), press.translated (0, -35));

    ASSERT_EQ (intents.strokes.size(), 1u);
    const auto& stroke = intents.strokes[0];
    // Converts the drag from pixels to the curve's unit, using the row height and the range the
    // view currently shows.
    const auto slope = curvePixelsPerUnit (0, h, view().getRideRange());
    EXPECT_EQ (stroke.curveIndex, 0);
    // The full 35 px from the press count, with no deduction for the dead zone, and upwards is
    // positive. The value is rounded to steps of 0.1: at 8 px per unit, 35 px are 4.375, which
    // becomes 4.4.
    EXPECT_NEAR (stroke.strength, std::round (35.0f / slope / 0.1f) * 0.1f, 1e-4f);
    EXPECT_NEAR (stroke.centre, view().timeAtX (500.0f), 1e-6);
    // The band is 80 px wide on screen and sent in seconds, so its length in time depends on the
    // zoom: with 5 s across 1000 px it is 0.4 s.
    EXPECT_NEAR (stroke.width, 80.0 * (view().visibleRange().end - view().visibleRange().start) / view().visibleRange().width, 1e-9);
    // The second refresh belongs to the release, which also delivers the stroke.
    EXPECT_EQ (intents.refreshes, 2);
    EXPECT_TRUE (intents.seeks.empty()) << "a stroke is not a click";

    // editing not allowed: the press is a plain click that seeks
    intents.editable = false;
    window->click (voice(), press);
    EXPECT_EQ (intents.strokes.size(), 1u);
    EXPECT_EQ (intents.seeks.size(), 1u);
}

TEST_F (TimelineWindow, shiftWheelOverADrawableCurveChangesTheBandWidth)
{
    state.selectLane (LaneId::noiseRoom);
    window->moveMouse (voice(), { 500, 100 });
    // Kept because the wheel would otherwise zoom: the test must show that Shift redirects it
    // entirely.
    const auto zoomBefore = state.getZoom();
    auto& peer = window->getPeer();
    juce::MouseWheelDetails wheel { 0.0f, 0.2f, false, false, false };
    const auto at = voice().localPointToGlobal (juce::Point<int> (500, 100)).toFloat() - peer.getComponent().getScreenPosition().toFloat();
    // The event handed to the peer carries no modifiers of its own; JUCE reads them from this
    // global. It is reset straight after the event, so later input is not taken as shifted.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::shiftModifier;
    peer.handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, juce::Time::currentTimeMillis(), wheel);
    juce::ModifierKeys::currentModifiers = {};
    // One notch of 0.2 divides the width by 1.15, from 80 px to about 69.6 px.
    EXPECT_NEAR (view().getBandWidth(), 80.0 / 1.15, 1e-9);
    EXPECT_EQ (state.getZoom(), zoomBefore);
}

TEST_F (TimelineWindow, aDragOnAPauseEdgeResizesItInOneEdit)
{
    state.selectLane (LaneId::pauses);
    const auto& pause = lane (2).spots[1];
    // The selection names the spot together with the source it belongs to. The pause is selected
    // first so that the press on its edge is a resize of that pause.
    state.setSelectedSpots ({ pause.ref }, model.clips[0].sourceId);
    pump();
    auto& track = *view().getLaneTrack (2);
    const juce::Point<int> edge { xOf (pause.end), track.getHeight() / 2 };

    window->pressMouse (track, edge);
    // Two moves in one press, to 8 px and then 20 px. They must share one beginEdit and endEdit
    // pair around them, which the front and back of the list show.
    window->dragMouse (track, edge.translated (8, 0));
    window->dragMouse (track, edge.translated (20, 0));
    window->releaseMouse (track, edge.translated (20, 0));

    ASSERT_FALSE (intents.edits.empty());
    EXPECT_EQ (intents.edits.front().type, LaneEditType::beginEdit);
    EXPECT_EQ (intents.edits.back().type, LaneEditType::endEdit);
    EXPECT_TRUE (intents.has (LaneEditType::resize));
    EXPECT_GE (intents.refreshes, 1);
    // A drag on an edge must not end as a click and move the playhead.
    EXPECT_TRUE (intents.seeks.empty());

    // a drag across the empty part of the lane draws a rubber band and selects
    intents.edits.clear();
    // Halfway between the second and third pause. The recorder applied no edit, so the model still
    // has the pause ending where it did before the drag.
    const auto gap = xOf ((lane (2).spots[1].end + lane (2).spots[2].start) / 2.0);
    window->pressMouse (track, { gap, track.getHeight() / 2 });
    window->dragMouse (track, { gap + 30, track.getHeight() / 2 });
    window->releaseMouse (track, { gap + 30, track.getHeight() / 2 });
    EXPECT_TRUE (intents.has (LaneEditType::select));
}

TEST_F (TimelineWindow, aModelThatChangesUnderAGestureEndsItCleanly)
{
    state.selectLane (LaneId::pauses);
    const auto& pause = lane (2).spots[1];
    state.setSelectedSpots ({ pause.ref }, model.clips[0].sourceId);
    auto& track = *view().getLaneTrack (2);
    const juce::Point<int> edge { xOf (pause.end), track.getHeight() / 2 };
    window->pressMouse (track, edge);
    window->dragMouse (track, edge.translated (20, 0));
    // The button is still down here. The edit must be open before the model is replaced, or the
    // checks that follow would prove nothing.
    ASSERT_TRUE (intents.has (LaneEditType::beginEdit));

    auto changed = fixtureTimeline (speech());
    // View models are held by shared pointer, so the change is made on a copy. The dragged pause,
    // index 1, is removed from it, which leaves the gesture without a spot.
    auto vm = std::make_shared<ViewModel> (*changed.clips[0].viewModel);
    vm->lanes[2].spots.erase (vm->lanes[2].spots.begin() + 1);
    changed.clips[0].viewModel = vm;
    view().setModel (changed);
    // The endEdit comes from setModel() itself, before the button is released, so the owner is not
    // left with an edit that has begun and not ended.
    EXPECT_EQ (intents.edits.back().type, LaneEditType::endEdit) << "the open edit is closed";

    // The mouse goes on moving and is released after the gesture has ended. An unchanged count
    // shows that neither event reaches the old edit.
    const auto count = intents.edits.size();
    window->dragMouse (view(), view().getLocalBounds().getCentre());
    window->releaseMouse (view(), view().getLocalBounds().getCentre());
    EXPECT_EQ (intents.edits.size(), count) << "nothing more from the ended gesture";

    // a brush stroke whose model goes away ends too
    state.selectLane (LaneId::level);
    const juce::Point<int> press { 500, voice().getHeight() / 2 };
    window->pressMouse (voice(), press);
    window->dragMouse (voice(), press.translated (0, -20));
    // The stroke is 20 px long by now and would be sent on release. The new model has no curve at
    // that place, so the stroke is dropped.
    view().setModel (plainTimeline (speech().seconds()));
    window->releaseMouse (voice(), press.translated (0, -30));
    EXPECT_TRUE (intents.strokes.empty()) << "no stroke on a curve that is gone";
}

TEST_F (TimelineWindow, tipCardAndOverlayChildSitOnTopWithoutBeingOwned)
{
    auto card = std::make_unique<juce::Component>();
    card->setSize (328, 120);
    juce::Component child;
    // Both setters take plain pointers, and the caller keeps ownership. Passing nullptr detaches
    // the component, and this is done before the two locals go out of scope.
    view().setTipCard (card.get());
    view().setOverlayChild (&child);
    EXPECT_EQ (child.getBounds(), voice().getBounds());
    // The card is placed by its right edge. In a view 1280 px wide its x is 1280 + 18 - 328 - 12 =
    // 958, so it ends at 1286, 6 px beyond the view, and its top is 8 px above the voice row.
    EXPECT_EQ (card->getBounds(), juce::Rectangle<int> (view().getWidth() + 18 - 328 - 12, voice().getY() - 8, 328, 120));
    // In JUCE the last child is drawn on top, so the overlay child has to hold the highest index,
    // above the tip card that was added before it.
    EXPECT_EQ (view().getIndexOfChildComponent (&child), view().getNumChildComponents() - 1);
    view().setTipCard (nullptr);
    view().setOverlayChild (nullptr);
    EXPECT_EQ (card->getParentComponent(), nullptr);
    EXPECT_EQ (child.getParentComponent(), nullptr);
}

TEST_F (TimelineWindow, zoomRowButtonsActThroughTheViewAndItsOwner)
{
    auto& row = *view().getZoomRow();
    // The buttons are fetched by their place in the row: 1 zooms in, 2 fits, 3 follows the
    // playhead and 4 opens the view settings. Changing the order of the children changes what
    // these clicks do.
    auto& zoomIn = *dynamic_cast<juce::Button*> (row.getChildComponent (1));
    window->click (zoomIn);
    glideToEnd();
    EXPECT_NEAR (factor(), std::sqrt (2.0), 1e-6);
    window->click (*row.getChildComponent (3));
    EXPECT_TRUE (state.getFollowPlayhead());
    EXPECT_TRUE (intents.calls.contains ("follow on"));
    auto& settings = *dynamic_cast<juce::Button*> (row.getChildComponent (4));
    window->click (settings);
    EXPECT_TRUE (intents.calls.contains ("toggleViewSettings"));
    // The click merely asks the owner to open the settings. The owner reports the result through
    // this call, and the button shows it as its toggle state.
    view().setViewSettingsOpen (true);
    EXPECT_TRUE (settings.getToggleState());
    window->click (*row.getChildComponent (2));
    glideToEnd();
    EXPECT_FALSE (state.getZoom().has_value()) << "zoom to fit";
}

TEST_F (TimelineWindow, voiceHeaderChoicesTakeClicksKeysAndStepping)
{
    auto& header = *view().getVoiceHeader();
    // Finds a child of the header by its title and returns null when there is none. Hidden
    // children are found as well, so visibility has to be checked separately.
    const auto choice = [&header] (const juce::String& title) -> juce::Component*
    {
        for (auto* c : header.getChildren())
            if (c->getTitle() == title)
                return c;
        return nullptr;
    };
    auto* gain = choice ("Gain change");
    ASSERT_NE (gain, nullptr);
    ASSERT_TRUE (gain->isVisible());

    // Key presses go to the focused component, so the choice needs keyboard focus before Return
    // can activate it.
    ASSERT_TRUE (window->focus (*gain));
    window->pressKey (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (voiceViewOf (state, model), outputWaveformView) << "Shift+Return does nothing";
    window->pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (voiceViewOf (state, model), gainChangeView);
    EXPECT_TRUE (gain->getAccessibilityHandler()->getCurrentState().isChecked());

    // stepping wraps round the view rows; a click on Input shows the input side with its own rows
    EXPECT_TRUE (view().handleIntent (command (bq2::shortcuts::Action::nextVoiceView)));
    EXPECT_TRUE (view().handleIntent (command (bq2::shortcuts::Action::nextVoiceView)));
    EXPECT_EQ (voiceViewOf (state, model), outputWaveformView);
    window->click (*choice ("Input"), { 20, 14 });
    EXPECT_EQ (voiceViewOf (state, model), inputWaveformView);
    EXPECT_FALSE (choice ("Gain change")->isVisible());
    EXPECT_TRUE (choice ("Spectrum")->isVisible());

    // a header 137 px high has room for two view rows only
    stage->setSize (1280, 26 + 137 + 6 * 24); // the lanes shrink to their smallest height
    view().setBounds (stage->getLocalBounds());
    EXPECT_EQ (header.getHeight(), 137);
    state.setShowOutput (1);
    EXPECT_TRUE (choice ("Gain change")->isVisible());
    EXPECT_FALSE (choice ("Spectral change")->isVisible());

    view().setControlsEnabled (false);
    // With the controls off the stepping command is refused, although the same command worked
    // above.
    EXPECT_FALSE (view().handleIntent (command (bq2::shortcuts::Action::nextVoiceView)));
    view().setControlsEnabled (true);

    // the chip names what is heard alone: one fix of a lane by the fix's own name
    stage->setSize (1280, 640);
    view().setBounds (stage->getLocalBounds());
    const auto breaths = bq2::text::get (bq2::text::TextId::kindBreaths);
    // A target with a fix kind is named after that fix; the one below, with no kind, is named
    // after its lane. The header must have the new title as soon as the state changes.
    state.setHearOnly (HearTarget { LaneId::spots, FixKind::breaths });
    EXPECT_NE (choice (bq2::text::format (bq2::text::TextId::hearOnlyStop, { { "name", breaths } })), nullptr);
    state.setHearOnly (HearTarget { LaneId::tone, std::nullopt });
    EXPECT_NE (choice (bq2::text::format (bq2::text::TextId::hearOnlyStop, { { "name", bq2::text::get (bq2::text::TextId::fixTone) } })),
               nullptr);
    screenshot ("timeline-view-hear-only-chip.png");
}

TEST_F (TimelineWindow, laneHeadersOpenCloseSwitchAndHear)
{
    auto& header = *view().getLaneHeader (0);
    const auto w = header.getWidth(), h = header.getHeight();
    // 40 px from the left is on the lane's name. The lane is closed, so the click asks to open it,
    // and the state must be changed by hand before the next click can ask to close it.
    window->click (header, { 40, h / 2 });
    EXPECT_EQ (intents.calls.joinIntoString (","), "selectLane 0");
    state.selectLane (LaneId::noiseRoom);
    window->click (header, { 40, h / 2 });
    // Counted from the right edge: 9 px hits the switch and 60 px the hear button. 35 px falls
    // between the two and acts like the name, which is why a second clearSelection stands between
    // them in the log.
    window->click (header, { w - 9, h / 2 });
    window->click (header, { w - 35, h / 2 });
    window->click (header, { w - 60, h / 2 });
    EXPECT_EQ (intents.calls.joinIntoString (","), "selectLane 0,clearSelection,toggleLaneSwitch 0,clearSelection,hearLane 0");

    // screen readers press it the same way and hear which lane is open
    auto* handler = header.getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_TRUE (handler->getCurrentState().isSelected());
    EXPECT_FALSE (view().getLaneHeader (1)->getAccessibilityHandler()->getCurrentState().isSelected());
    // The accessibility press takes the same path as a click on the name: lane 0 is open, so the
    // request is to close it.
    handler->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_TRUE (intents.calls.joinIntoString (",").endsWith ("clearSelection"));

    // the focus ring comes and goes with the keyboard focus
    pump();
    // Counted after the queue has been emptied, so that a higher number can only come from the
    // focus change that follows.
    const auto paints = view().paintCounts().laneHeaders[1];
    ASSERT_TRUE (window->focus (*view().getLaneHeader (1)));
    ASSERT_TRUE (pumpUntil ([&] { return view().paintCounts().laneHeaders[1] > paints; }));
    const auto focused = screenshot ("timeline-view-header-focus.png");
    // One pixel inside the left edge of the header, halfway down, where the ring is drawn and the
    // lane's text is not.
    const auto ringAt = view().getLaneHeader (1)->getBounds().getCentre().withX (view().getLaneHeader (1)->getX() + 1);
    EXPECT_GT (brightness (focused.getPixelAt (ringAt.x, ringAt.y)), 120.0f);
}

TEST_F (TimelineWindow, aSelectedSpotIsSpokenAndDescribesItsTrack)
{
    std::vector<juce::String> heard;
    // Makes the code believe a screen reader is running; the reset then drops an earlier answer,
    // so the new detector is asked.
    qv_gui::setScreenReaderDetector ([] { return true; });
    qv_gui::resetScreenReaderDetection();
    // Announcements are collected instead of spoken. The sink refers to a local vector, so it must
    // be removed before the test returns.
    qv_gui::setAnnouncementSink ([&heard] (const juce::String& text, auto) { heard.push_back (text); });

    state.selectLane (LaneId::pauses);
    const auto& pause = lane (2).spots[0];
    state.setSelectedSpots ({ pause.ref }, model.clips[0].sourceId);
    // Setting the state is enough: the announcement follows from the selection itself and not from
    // a mouse or key event.
    EXPECT_EQ (heard.back(), spotAccessibleName (pause));
    auto* trackHandler = view().getLaneTrack (2)->getAccessibilityHandler();
    ASSERT_NE (trackHandler, nullptr);
    EXPECT_EQ (trackHandler->getRole(), juce::AccessibilityRole::list);
    ASSERT_NE (trackHandler->getValueInterface(), nullptr);
    EXPECT_TRUE (trackHandler->getValueInterface()->getCurrentValueAsString().contains (spotAccessibleName (pause)));
    EXPECT_EQ (view().getLaneHeader (2)->getDescription(), laneAccessibleText (lane (2)));

    // while a spot drag runs its selections are not spoken one by one
    const auto count = heard.size();
    auto& track = *view().getLaneTrack (2);
    const juce::Point<int> edge { xOf (pause.end), track.getHeight() / 2 };
    // The press on the selected pause's edge starts the drag, and the change of selection is made
    // before the release.
    window->pressMouse (track, edge);
    state.setSelectedSpots ({ lane (2).spots[1].ref }, model.clips[0].sourceId);
    EXPECT_EQ (heard.size(), count);
    window->releaseMouse (track, edge);

    // These hooks are set through free functions and are not part of the fixture, so without this
    // they would stay in force for the tests that follow.
    qv_gui::setAnnouncementSink (nullptr);
    qv_gui::setScreenReaderDetector (nullptr);
    qv_gui::resetScreenReaderDetection();
}

TEST_F (TimelineWindow, spotItemsListThePauseLaneForScreenReaders)
{
    auto& track = *view().getLaneTrack (2);
    const auto& spots = lane (2).spots;
    ASSERT_GE (spots.size(), 3u);
    // One child per spot in the same order, so child 1 stands for spots[1] below.
    ASSERT_EQ (track.getNumChildComponents(), (int) spots.size());
    std::vector<juce::String> titles;
    for (auto* item : track.getChildren())
    {
        auto* handler = item->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::listItem);
        // The items exist for screen readers alone: empty bounds mean they cover nothing on
        // screen, and the pointer passes through to the track.
        EXPECT_TRUE (item->getBounds().isEmpty());
        // Both flags start as true, so a false afterwards must have come from the item.
        bool self = true, children = true;
        item->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        titles.push_back (handler->getTitle());
    }
    EXPECT_EQ (titles[1], spotAccessibleName (spots[1]));

    // pressing an item selects its spot; the selected one says so
    auto* second = track.getChildComponent (1)->getAccessibilityHandler();
    // The press sends the request to the owner with no " extend" in the log. The recorder does not
    // select the spot, so the selected state is tested after setting it by hand.
    second->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (intents.calls.joinIntoString (","), "selectSpot 0");
    EXPECT_EQ (intents.selectedSpots.back(), spots[1].ref);
    state.selectLane (LaneId::pauses);
    state.setSelectedSpots ({ spots[1].ref }, model.clips[0].sourceId);
    EXPECT_TRUE (second->getCurrentState().isSelected());
    EXPECT_FALSE (track.getChildComponent (0)->getAccessibilityHandler()->getCurrentState().isSelected());

    // the items follow the model's spot count; one whose spot is gone has no title
    auto fewer = model;
    auto vm = std::make_shared<ViewModel> (*model.clips[0].viewModel);
    // Cuts the pause lane to a single spot in a copy. The reference `spots` still refers to the
    // fixture's own view model and keeps its full length for the last check.
    for (auto& l : vm->lanes)
        if (l.id == 2)
            l.spots.resize (1);
    fewer.clips[0].viewModel = vm;
    view().setModel (fewer);
    EXPECT_EQ (view().getLaneTrack (2)->getNumChildComponents(), 1);
    view().setModel (model);
    EXPECT_EQ (view().getLaneTrack (2)->getNumChildComponents(), (int) spots.size());
}

TEST_F (TimelineWindow, laneHeaderTooltipsNameTheOpenLanesKeys)
{
    auto& header = *view().getLaneHeader (5);
    // The cast is to a reference, so a header that is no tooltip client throws and fails the test
    // instead of giving a null pointer.
    auto& tips = dynamic_cast<juce::TooltipClient&> (header);
    const auto w = header.getWidth(), h = header.getHeight();
    const auto name = bq2::text::get (bq2::text::TextId::fixMouthClicks);
    const auto plainSwitch = bq2::text::format (bq2::text::TextId::laneSwitchHelp, { { "name", name } });
    const auto tipAt = [&] (int x)
    {
        // The tooltip depends on the part of the header under the pointer, so the pointer has to
        // be moved before the text is read.
        window->moveMouse (header, { x, h / 2 });
        return tips.getTooltip();
    };

    // The keys act on the open lane. While another lane is open this header must show the plain
    // text, with no key in it.
    state.selectLane (LaneId::pauses);
    EXPECT_EQ (tipAt (w - 20), plainSwitch);
    state.selectLane (LaneId::mouthClicks);
    const auto open = tipAt (w - 20);
    EXPECT_FALSE (open.containsChar ('.'));
    // The help text ends in a full stop. It is cut off so that the key hint in brackets can follow
    // directly.
    EXPECT_EQ (open, bq2::shortcuts::withKeyHint (plainSwitch.dropLastCharacters (1), bq2::shortcuts::Action::switchFix));
    EXPECT_TRUE (open.endsWith (")"));
    EXPECT_TRUE (tipAt (w - 55).endsWith (")")) << "the hear button's key";
    EXPECT_TRUE (tipAt (30).endsWith ("Click to open it."));
    // The fixed sentence alone would also pass the check above; the extra length shows that
    // something stands in front of it.
    EXPECT_TRUE (tipAt (30).length() > juce::String ("Click to open it.").length() + 5) << "with the lane's description";

    // the edited dot explains itself
    auto edited = model;
    auto vm = std::make_shared<ViewModel> (*model.clips[0].viewModel);
    for (auto& l : vm->lanes)
        if (l.id == 5)
            l.edited = true;
    edited.clips[0].viewModel = vm;
    view().setModel (edited);
    // The dot comes after a name whose width depends on the font, so its place is searched for.
    // The scan runs from the name's left edge to the buttons and stops at the first hit; -1 means
    // it was not found.
    int dotX = -1;
    for (int x = 16; x < w - 66 && dotX < 0; ++x)
        if (tipAt (x) == bq2::text::get (bq2::text::TextId::laneEditedByHand))
            dotX = x;
    EXPECT_GT (dotX, 16) << "somewhere after the name";
}

TEST_F (TimelineWindow, laneHeadersShowTheSummedLanesOfSeveralRecordings)
{
    // two recordings side by side, each counting 21 pauses, one of them edited
    auto summed = model;
    auto first = std::make_shared<ViewModel> (*summed.clips[0].viewModel);
    first->lanes[2].count = 21;
    // Copied from the first after its count was set, so both carry 21, and the header must show
    // the sum, 42.
    auto second = std::make_shared<ViewModel> (*first);
    second->lanes[2].edited = true;
    summed.clips[0].viewModel = first;
    auto other = summed.clips[0];
    other.viewModel = second;
    other.sourceId = "second take";
    // The second clip begins where the first ends and has the same length: a clip from 0 to 10 s
    // would be followed by one from 10 to 20 s.
    other.start = summed.clips[0].end;
    other.end = other.start + (summed.clips[0].end - summed.clips[0].start);
    summed.clips.push_back (other);
    view().setModel (summed);
    auto& header = *view().getLaneHeader (2);
    // One edited recording is enough for the lane as a whole to be described as edited.
    EXPECT_EQ (header.getDescription(), laneAccessibleDescription ("42", true));
    EXPECT_EQ (view().getLaneHeader (4)->getDescription(), laneAccessibleText (lane (4))) << "a lane the recordings agree on keeps its own text";
    screenshot ("timeline-view-summed-lanes.png");
}

TEST_F (TimelineWindow, laneHeaderTextsFadeWhenAFixIsSwitchedOff)
{
    auto& header = *view().getLaneHeader (1);
    const auto brightestName = [&] (const juce::Image& image)
    {
        float best = 0.0f;
        // A strip from 16 to 60 px of the header, which holds the start of the name and leaves out
        // the switch and the hear button.
        const auto r = header.getBounds().withWidth (60).withTrimmedLeft (16);
        for (int x = r.getX(); x < r.getRight(); ++x)
            for (int y = r.getY(); y < r.getBottom(); ++y)
                best = std::max (best, brightness (image.getPixelAt (x, y)));
        return best;
    };
    const auto on = brightestName (screenshot ("timeline-view-tone-on.png"));

    auto off = model;
    auto vm = std::make_shared<ViewModel> (*model.clips[0].viewModel);
    for (auto& l : vm->lanes)
        if (l.id == 1)
            l.enabled = false;
    off.clips[0].viewModel = vm;
    view().setModel (off);
    // Stops the fade after a tenth of a second. The screenshot pumps the message loop without
    // moving this clock, so the picture shows exactly this moment.
    stage->clock.advanceClock (0.1);
    const auto during = brightestName (screenshot ("timeline-view-tone-fading.png"));
    stage->clock.advanceClock (1.0);
    const auto after = brightestName (screenshot ("timeline-view-tone-off.png"));
    // The end state must be at least 40 darker than the start, so that the two margins of 5 for
    // the picture in between leave room for a real middle value.
    EXPECT_LT (after, on - 40.0f);
    EXPECT_GT (during, after + 5.0f);
    EXPECT_LT (during, on - 5.0f);
}

TEST_F (TimelineWindow, disabledControlsFadeTheLaneHeaders)
{
    // With the controls off (nothing to edit yet) a lane header's name and switch knob and the
    // voice choices must not look as live as before, though the fix itself stays on.
    auto& header = *view().getLaneHeader (0);
    const auto brightestIn = [&] (const juce::Image& image, juce::Rectangle<int> r, juce::Component* in = nullptr)
    {
        float best = 0.0f;
        // The rectangles are given relative to the header, or to the component passed in, and are
        // moved to where that component lies in the picture.
        r += (in != nullptr ? in : &header)->getPosition();
        for (int x = r.getX(); x < r.getRight(); ++x)
            for (int y = r.getY(); y < r.getBottom(); ++y)
                best = std::max (best, brightness (image.getPixelAt (x, y)));
        return best;
    };
    const auto name = juce::Rectangle<int> (16, 0, 40, header.getHeight());
    // The knob's area is 26 by 16 px and centred in height: in a header 24 px high it starts 4 px
    // from the top.
    const auto knob = juce::Rectangle<int> (header.getWidth() - 34, (header.getHeight() - 16) / 2, 26, 16);

    auto* voiceHeader = view().getVoiceHeader();
    const auto output = juce::Rectangle<int> (16, 38, 80, 28); // the selected voice choice, drawn brightest

    const auto live = screenshot ("timeline-view-headers-enabled.png");
    view().setControlsEnabled (false);
    const auto faded = screenshot ("timeline-view-headers-disabled.png");
    EXPECT_FALSE (header.isEnabled());
    EXPECT_LT (brightestIn (faded, name), brightestIn (live, name) - 40.0f);
    EXPECT_LT (brightestIn (faded, knob), brightestIn (live, knob) - 40.0f);
    EXPECT_LT (brightestIn (faded, output, voiceHeader), brightestIn (live, output, voiceHeader) - 40.0f);

    view().setControlsEnabled (true);
    // Compared for equality: after switching back on, no trace of the fading may remain. The clock
    // was not advanced, so the return does not wait for an animation.
    EXPECT_EQ (brightestIn (screenshot ("timeline-view-headers-enabled-again.png"), knob), brightestIn (live, knob));
}

TEST_F (TimelineWindow, theVoiceRowExplainsWhatItShows)
{
    using bq2::text::TextId;
    auto& tips = dynamic_cast<juce::TooltipClient&> (voice());
    const auto tipAt = [&] (double t)
    {
        window->moveMouse (voice(), { xOf (t), voice().getHeight() / 2 });
        return tips.getTooltip();
    };
    const auto seconds = speech().seconds();
    // The fixture's recording is in different stages along its length: finished at 20 %, being
    // analysed at 75 % and still queued at 90 %.
    EXPECT_EQ (tipAt (seconds * 0.2), "") << "the waveform needs no explanation";
    EXPECT_EQ (tipAt (seconds * 0.75), bq2::text::get (TextId::hintAnalysing));
    EXPECT_EQ (tipAt (seconds * 0.9), bq2::text::get (TextId::hintAnalysing)) << "queued counts as well";

    state.showOutputView (1);
    EXPECT_EQ (tipAt (seconds * 0.2), bq2::text::get (TextId::hintGainChange)) << "the long combined text gives way to the hint";
    // An open lane takes the explanation away, even though the view itself has not changed.
    state.selectLane (LaneId::pauses);
    EXPECT_EQ (tipAt (seconds * 0.2), "");
    state.clearSelection();

    state.showOutputView (2);
    // Lets the change of view finish, so the tooltip is read for the view that is now shown and
    // not during the transition.
    stage->clock.advanceClock (1.0);
    pump();
    EXPECT_EQ (tipAt (seconds * 0.2), bq2::text::get (TextId::hintSpectralChange));
    // the legend in the top right corner says what the teal is
    const auto legend = voice().getBounds().getTopRight() + juce::Point<int> (-30, 20);
    window->moveMouse (voice(), legend - voice().getPosition());
    EXPECT_EQ (view().voiceTooltip (legend), bq2::text::get (TextId::spectralRemovedDescription));
}

TEST_F (TimelineWindow, theOpenLanesMarksFadeWithItsTrack)
{
    state.selectLane (LaneId::pauses);
    // Refers to the fixture's model, which is not altered below; the spot is erased from a copy
    // and its times stay readable here.
    const auto& gone = lane (2).spots[1];
    const juce::Point<int> at { voice().getX() + xOf ((gone.start + gone.end) / 2.0), voice().getY() + 8 };
    const auto before = screenshot ("timeline-view-marks-before.png").getPixelAt (at.x, at.y);

    auto fewer = model;
    auto vm = std::make_shared<ViewModel> (*model.clips[0].viewModel);
    for (auto& l : vm->lanes)
        if (l.id == 2)
            l.spots.erase (l.spots.begin() + 1);
    fewer.clips[0].viewModel = vm;
    view().setModel (fewer);
    stage->clock.advanceClock (0.1);
    const auto during = screenshot ("timeline-view-marks-fading.png").getPixelAt (at.x, at.y);
    stage->clock.advanceClock (1.0);
    const auto after = screenshot ("timeline-view-marks-after.png").getPixelAt (at.x, at.y);

    // If the mark made no clear difference, the two checks on the picture in between would mean
    // nothing, so this one ends the test.
    ASSERT_GT (std::abs (before.getRed() - after.getRed()), 20) << "the removed pause's mark is gone";
    EXPECT_GT (std::abs (during.getRed() - after.getRed()), 5) << "and fades out rather than vanishing";
    EXPECT_GT (std::abs (during.getRed() - before.getRed()), 5);

    // a resize during a fade drops the old pictures rather than showing them out of place
    view().setModel (model);
    stage->clock.advanceClock (1.0);
    pump();
    view().setModel (fewer);
    stage->clock.advanceClock (0.1);
    auto& track = *view().getLaneTrack (2);
    // Worked out before the view is narrowed, so this is where the pause was drawn at the old
    // width.
    const juce::Point<int> inTrack { track.getX() + xOf ((gone.start + gone.end) / 2.0), track.getBounds().getCentreY() };
    // 200 px narrower while the fade is still running: pictures made for the old width no longer
    // match the times beneath them.
    view().setBounds (stage->getLocalBounds().withTrimmedRight (200));
    const auto resized = screenshot ("timeline-view-fade-resized.png").getPixelAt (inTrack.x, inTrack.y);
    EXPECT_LT (resized.getRed(), 60) << "the pause drawn for the old width";
}

TEST_F (TimelineWindow, hoveringAVoiceMarkEdgeShowsItsHandle)
{
    state.selectLane (LaneId::pauses);
    const auto& pause = lane (2).spots[2];
    state.setSelectedSpots ({ pause.ref }, model.clips[0].sourceId);
    const auto before = screenshot ("timeline-view-edge-before.png");
    // The pointer is placed on the pause's start in the voice row, not in its lane: the open
    // lane's marks can be grasped there too.
    window->moveMouse (voice(), { xOf (pause.start), voice().getHeight() / 2 });
    ASSERT_TRUE (view().getHover().active);
    EXPECT_EQ (view().getHover().part, (int) spotStartEdge);
    const auto after = screenshot ("timeline-view-edge-handle.png");
    // Counts changed pixels in a band of 17 columns around the edge, every third row, so a thin
    // handle is found without knowing its exact shape.
    int changed = 0;
    const auto x = voice().getX() + xOf (pause.start);
    for (int dx = -8; dx <= 8; ++dx)
        for (int y = voice().getY(); y < voice().getBottom(); y += 3)
            if (before.getPixelAt (x + dx, y) != after.getPixelAt (x + dx, y))
                ++changed;
    EXPECT_GT (changed, 3) << "the handle is drawn at the edge";
}

TEST_F (TimelineWindow, hoveringALaneShowsWhatItsFixesDoInTheGainChangeView)
{
    // tone lifts everything by 6 dB, so hovering its lane turns the speech green
    auto vm = std::make_shared<ViewModel> (*model.clips[0].viewModel);
    // The curve has one value every 0.01 s, and the extra one covers the end: 5 s of speech give
    // 501 values of 6 dB.
    vm->fixCurves.push_back (
        { FixKind::tone, FixCurveStyle::ride, { { 0.0, 0.01, std::vector<float> ((size_t) (speech().seconds() * 100.0) + 1, 6.0f) } }, {} });
    // Here the fixture's own model is changed, so lane() reads the new view model from now on.
    model.clips[0].viewModel = vm;
    view().setModel (model);
    state.showOutputView (1);
    stage->clock.advanceClock (1.0);
    const auto greenIn = [this] (const juce::Image& image)
    {
        int green = 0;
        const auto area = voice().getBounds();
        for (int x = area.getX(); x < area.getRight(); x += 3)
            for (int y = area.getY(); y < area.getBottom(); y += 3)
            {
                const auto c = image.getPixelAt (x, y);
                // The red must be clearly exceeded, so grey and white pixels, whose green is just
                // as high, do not count.
                if (c.getGreen() > c.getRed() + 25)
                    ++green;
            }
        return green;
    };
    const auto before = screenshot ("timeline-view-gain-change.png");
    const auto pictures = view().paintCounts().voicePictures;

    auto& toneTrack = *view().getLaneTrack ((int) LaneId::tone);
    window->moveMouse (toneTrack, { toneTrack.getWidth() / 2, toneTrack.getHeight() / 2 });
    ASSERT_TRUE (view().getHoverTarget().has_value());
    EXPECT_EQ (view().getHoverTarget()->laneId, (int) LaneId::tone);
    const auto hovered = screenshot ("timeline-view-gain-change-tone-hovered.png");
    // The picture count shows that the row was really drawn again for the hovered lane, and the
    // comparison of green shows what was drawn.
    EXPECT_GT (view().paintCounts().voicePictures, pictures);
    EXPECT_GT (greenIn (hovered), greenIn (before) + 50) << "the hovered lane's boost is shown";

    // away from the lanes the view shows every fix again
    window->moveMouse (voice(), { 10, 10 });
    EXPECT_FALSE (view().getHoverTarget().has_value());
    EXPECT_LT (greenIn (screenshot ("timeline-view-gain-change-after.png")), greenIn (hovered));

    // the spectral change shows only what the hovered lane does: tone's lift, no teal of removals
    state.showOutputView (2);
    stage->clock.advanceClock (1.0);
    // The longer wait is for the spectrum pictures, which take real time to render and do not
    // depend on the animation clock.
    pump (400);
    const auto allFixes = screenshot ("timeline-view-spectral-all-fixes.png");
    window->moveMouse (toneTrack, { toneTrack.getWidth() / 2, toneTrack.getHeight() / 2 });
    stage->clock.advanceClock (1.0);
    pump (400);
    const auto toneAlone = screenshot ("timeline-view-spectral-tone-hovered.png");
    // Compares brightness on a 7 px grid and ignores differences up to 10, so that slight
    // variations in drawing are not taken for a different content.
    int differing = 0;
    const auto area = voice().getBounds();
    for (int x = area.getX() + 5; x < area.getRight(); x += 7)
        for (int y = area.getY() + 5; y < area.getBottom(); y += 7)
            if (std::abs (brightness (allFixes.getPixelAt (x, y)) - brightness (toneAlone.getPixelAt (x, y))) > 10.0f)
                ++differing;
    EXPECT_GT (differing, 100);
    window->moveMouse (voice(), { 10, 10 });

    // in the waveform view a hovered lane changes nothing in the voice row
    state.showOutputView (0);
    stage->clock.advanceClock (1.0);
    pump();
    // The baseline is taken after the change of view has finished and been painted; otherwise its
    // own redraw would be counted as caused by the hover.
    const auto waveformPictures = view().paintCounts().voicePictures;
    window->moveMouse (toneTrack, { toneTrack.getWidth() / 2, toneTrack.getHeight() / 2 });
    pump();
    EXPECT_EQ (view().paintCounts().voicePictures, waveformPictures);
}

TEST_F (TimelineWindow, switchingToTheSpectralViewCrossFadesFromTheWaveform)
{
    const auto before = screenshot ("timeline-view-waveform.png");
    state.showOutputView (2);
    // The first value tells the kind of transition: 0 for none, 1 for a morph between waveforms, 2
    // for a cross-fade. The second is its progress, exactly 0 here because the clock has not moved
    // since the switch.
    auto [kind, progress] = view().voiceTransition();
    EXPECT_EQ (kind, 2);
    EXPECT_EQ (progress, 0.0f);

    stage->clock.advanceClock (0.15);
    std::tie (kind, progress) = view().voiceTransition();
    EXPECT_EQ (kind, 2);
    EXPECT_GT (progress, 0.2f);
    EXPECT_LT (progress, 0.8f);
    const auto middle = screenshot ("timeline-view-crossfade.png");

    // With the 0.15 s from before this makes 0.35 s, past the end of the fade, so the kind falls
    // back to 0.
    stage->clock.advanceClock (0.2);
    EXPECT_EQ (view().voiceTransition().first, 0);
    pump (400); // the spectrum pictures render
    const auto after = screenshot ("timeline-view-spectral.png");

    // half way, a pixel of the voice row lies between the two views
    const auto area = voice().getBounds();
    int between = 0, compared = 0;
    for (int x = area.getX() + 10; x < area.getRight(); x += 13)
        for (int y = area.getY() + 10; y < area.getBottom(); y += 17)
        {
            const auto a = brightness (before.getPixelAt (x, y)), b = brightness (after.getPixelAt (x, y)),
                       m = brightness (middle.getPixelAt (x, y));
            // Where the two views look nearly alike there is no telling a mixture from either of
            // them, so such points are left out of the comparison.
            if (std::abs (a - b) < 30.0f)
                continue;
            ++compared;
            if (m > std::min (a, b) + 3.0f && m < std::max (a, b) - 3.0f)
                ++between;
        }
    // Requires enough points with a clear difference before the share of mixed ones is judged;
    // without any, half of nothing would be a meaningless limit.
    ASSERT_GT (compared, 20);
    EXPECT_GT (between, compared / 2);

    // the two waveforms morph instead of fading
    state.setShowOutput (0);
    state.showInputView (false);
    // Ends whatever transition the two calls above started, so that the kind reported next belongs
    // to the last switch alone.
    stage->clock.advanceClock (1.0);
    EXPECT_EQ (view().voiceTransition().first, 0);
    state.setShowOutput (1);
    EXPECT_EQ (view().voiceTransition().first, 1);
}

TEST_F (TimelineWindow, repaintsOnlyWhatChanged)
{
    // Waits for the first voice picture and for the zoom to settle, as both would add paints that
    // have nothing to do with the steps below.
    ASSERT_TRUE (pumpUntil ([this] { return view().paintCounts().voicePictures > 0 && ! view().zoomSettling(); }));
    // On a loaded machine a lane's first picture can come a little later: start counting once
    // no row has drawn a picture for a while.
    ASSERT_TRUE (pumpUntil ([this]
    {
        const auto before = view().paintCounts();
        // Two equal counts 150 ms apart mean the rows are quiet. This wait comes on top of
        // pumpUntil()'s own 20 ms a round, so on a busy machine the whole can last about 17 s.
        pump (150);
        const auto after = view().paintCounts();
        return after.voicePictures == before.voicePictures && after.lanePictures == before.lanePictures;
    }));
    const auto settled = view().paintCounts();

    // the playhead moves: only its strip paints, no row picture is drawn again
    PlayheadState playhead { 2.0, false };
    view().setPlayheadSource ([&playhead] { return playhead; });
    view().updatePlayhead();
    pump();
    playhead.seconds = 2.5;
    view().updatePlayhead();
    pump();
    auto now = view().paintCounts();
    EXPECT_GT (now.playhead, settled.playhead);
    EXPECT_EQ (now.voicePictures, settled.voicePictures);
    EXPECT_EQ (now.lanePictures, settled.lanePictures);
    // The allowed width is the way the playhead moved plus 12 px for the playhead itself: at 100
    // px per second, half a second makes 62 px.
    EXPECT_LE (now.rulerArea.getWidth(), xOf (2.5) - xOf (2.0) + 12) << "the ruler repaints only the playhead's strips";

    // a spot selection in the pauses lane redraws that lane's picture alone
    state.selectLane (LaneId::pauses);
    pump();
    // Counted anew after the lane has opened, since opening it changes the picture by itself and
    // would hide what the selection costs.
    const auto opened = view().paintCounts();
    state.setSelectedSpots ({ lane (2).spots[0].ref }, model.clips[0].sourceId);
    pump();
    now = view().paintCounts();
    // Index 2 is the pauses lane: its count must rise by exactly one and the others must stay
    // where they were.
    for (size_t i = 0; i < now.lanePictures.size(); ++i)
        EXPECT_EQ (now.lanePictures[i], opened.lanePictures[i] + (i == 2 ? 1 : 0)) << "lane " << i;
    EXPECT_EQ (now.voicePictures, opened.voicePictures);

    // the same clips with another waveform range: the voice row again, not the lanes
    auto ranged = model;
    ranged.waveformBottomDb = -48.0f;
    view().setModel (ranged);
    pump();
    const auto afterRange = view().paintCounts();
    // Exactly one more picture, so the new range neither leaves the old waveform standing nor
    // draws it twice.
    EXPECT_EQ (afterRange.voicePictures, now.voicePictures + 1);
    EXPECT_EQ (afterRange.lanePictures, now.lanePictures);

    // progress only: the overlay alone
    auto progressed = ranged;
    // Built on the model with the changed range, so that the progress is the one difference from
    // what the view already holds.
    progressed.progress[0].fraction = 0.8f;
    view().setModel (progressed);
    pump();
    const auto afterProgress = view().paintCounts();
    EXPECT_GT (afterProgress.overlay, afterRange.overlay);
    EXPECT_EQ (afterProgress.voicePictures, afterRange.voicePictures);
    EXPECT_EQ (afterProgress.lanePictures, afterRange.lanePictures);

    // progress spans alone: the overlay paints, the same spans again paint nothing
    auto spans = progressed.progress;
    spans[0].fraction = 0.9f;
    view().setProgressSpans (spans);
    pump();
    const auto afterSpans = view().paintCounts();
    EXPECT_GT (afterSpans.overlay, afterProgress.overlay);
    EXPECT_EQ (afterSpans.voicePictures, afterProgress.voicePictures);
    // The view has to compare the spans with those it holds. If it repainted on every call, an
    // owner reporting steady progress would cause needless painting.
    view().setProgressSpans (spans);
    pump();
    EXPECT_EQ (view().paintCounts().overlay, afterSpans.overlay);
}

TEST (TimelineLimits, zoomAndScrollStayInsideShortAndLongFiles)
{
    struct Case
    {
        double seconds;
        double maxFactor;
    };
    // The largest factor is the length divided by half a second, but at least 1: 7200 s give
    // 14400, while 0.01 s is already shorter than the limit and cannot be zoomed.
    for (const auto& c : { Case { 0.01, 1.0 }, Case { 7200.0, 14400.0 } })
    {
        SCOPED_TRACE (c.seconds);
        ViewState state;
        RecordingIntents intents;
        // There is no Stage around this view and no clock to advance, and the zoom commands below
        // take effect at once.
        TimelineView view (state, intents);
        view.setBounds (0, 0, 1280, 600);
        view.setModel (plainTimeline (c.seconds));
        const auto full = juce::Range<double> (0.0, c.seconds);

        // Forty steps of root two multiply to 2 to the power of 20, about a million, far beyond
        // 14400, so the limit has to stop them.
        for (int i = 0; i < 40; ++i)
            view.handleIntent (command (bq2::shortcuts::Action::zoomIn, true));
        // The tolerance grows with the factor, since an absolute one that suits 1 would be too
        // strict for 14400.
        EXPECT_NEAR (zoomFactor (state, full), c.maxFactor, c.maxFactor * 1e-9);
        const auto v = view.visibleRange();
        EXPECT_GE (v.start, 0.0);
        EXPECT_LE (v.end, c.seconds);
        EXPECT_GT (v.end - v.start, 0.0);

        // A delta far larger than the file, to the right. The event is made by hand and passed
        // straight to the view, because there is no window to send it through.
        juce::MouseWheelDetails right { -50.0f, 0.0f, false, true, false };
        view.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                               &view, &view, juce::Time(), {}, juce::Time(), 1, false),
                             right);
        EXPECT_LE (view.visibleRange().end, c.seconds + 1e-9);
        EXPECT_GE (view.visibleRange().start, 0.0);

        for (int i = 0; i < 40; ++i)
            view.handleIntent (command (bq2::shortcuts::Action::zoomOut, true));
        // Zooming out as far as it goes ends in the fitted state with no zoom stored, for the
        // short file as well, which never left it.
        EXPECT_FALSE (state.getZoom().has_value());
        EXPECT_FALSE (view.handleIntent (command (bq2::shortcuts::Action::zoomOut)));
    }

    // an empty timeline zooms, seeks and loops nothing
    ViewState state;
    RecordingIntents intents;
    // No model is set, so there is neither a length to zoom in nor a time that belongs to a pixel.
    // The calls below must return without passing a position to the owner.
    TimelineView view (state, intents);
    view.setBounds (0, 0, 800, 400);
    EXPECT_FALSE (view.handleIntent (command (bq2::shortcuts::Action::zoomIn)));
    view.seekAt (100.0f);
    view.beginLoopDrag (10.0f);
    // False reports that no loop came of the drag: with nothing on the timeline, beginLoopDrag()
    // has no time to start from.
    EXPECT_FALSE (view.endLoopDrag());
    EXPECT_TRUE (intents.seeks.empty());
    EXPECT_FALSE (view.getPlayhead()->isVisible());
}
