#include <Brisquel/ui/editor/workspace/RecordingBanner.h>
#include <Brisquel/ui/editor/workspace/VoiceMessage.h>
#include <Brisquel/ui/theme/motion/Animator.h>
#include <Brisquel/ui/theme/text/Texts.h>

#include <gtest/gtest.h>
#include <support/GuiTestWindow.h>

using bq2::editor::ModeModel;
using bq2::editor::TextRef;
namespace text = bq2::text;

namespace
{
/** A dark voice area that counts the clicks reaching it, with a message and a banner
    over it as the workspace places them. */
struct VoiceArea : juce::Component
{
    VoiceArea()
    {
        addAndMakeVisible (message);
        // Added hidden, unlike the message; it appears once a test calls `setShown`.
        addChildComponent (banner);
        setSize (640, 240);
    }
    void resized() override
    {
        // The message covers the whole area, so without click-through nothing beneath it could be
        // reached.
        message.setBounds (getLocalBounds());
        banner.setBounds (bq2::editor::bannerBounds (getLocalBounds()));
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1d1d1b)); }
    void mouseDown (const juce::MouseEvent&) override { ++clicks; }

    int clicks = 0;
    bq2::editor::VoiceMessage message;
    bq2::editor::RecordingBanner banner;
};

ModeModel withButton()
{
    ModeModel m;
    m.lines = { { TextRef::literal ("No file loaded"), 0 }, { TextRef::literal ("Drop an audio file here or open one to start."), 1 } };
    m.buttonTextId = static_cast<int> (text::TextId::transferStopRecording);
    return m;
}

TEST (VoiceMessage, onlyItsButtonTakesClicksAndEqualModelsChangeNothing)
{
    VoiceArea area;
    qv_test::GuiTestWindow window (area, 640, 240);
    int pressed = 0;
    area.message.onButton = [&] { ++pressed; };

    area.message.setModel (withButton());
    ASSERT_TRUE (area.message.isVisible());
    // Relies on the button being the message's first child.
    auto& button = *area.message.getChildComponent (0);
    ASSERT_TRUE (button.isVisible());
    window.click (button);
    EXPECT_EQ (pressed, 1);
    EXPECT_EQ (area.clicks, 0);
    // The corner lies inside the message's bounds but away from its centred content.
    window.click (area.message, { 20, 20 });
    EXPECT_EQ (area.clicks, 1) << "a click beside the button reaches the timeline";
    window.snapshot (qv_test::getScreenshotFolder ("bq_ui_workspace_tests").getChildFile ("voice-message-button.png"));

    // Kept for two checks: an equal model must not move the button, and once the button is hidden
    // a click at its old centre must go through.
    const auto before = button.getBounds();
    area.message.setModel (withButton());
    EXPECT_EQ (button.getBounds(), before);

    auto noButton = withButton();
    noButton.buttonTextId.reset();
    area.message.setModel (noButton);
    window.click (area.message, before.getCentre());
    EXPECT_EQ (area.clicks, 2) << "a hidden button's area lets clicks through";

    area.message.setModel (ModeModel {});
    EXPECT_FALSE (area.message.isVisible()) << "nothing to say";
}

// The wrap width is the component's width less 32, up to 360: 300 gives 268, while 900 would give
// 868 and is capped. Lines are centred, here at 450, and the button sits 12 pixels below the last
// one.
TEST (VoiceMessage, wrapsAtTheColumnOrAt360Pixels)
{
    bq2::editor::VoiceMessage message;
    message.setModel (withButton());
    message.setSize (300, 200);
    EXPECT_EQ (message.layout().wrapWidth, 268.0f);
    message.setSize (900, 200);
    EXPECT_EQ (message.layout().wrapWidth, 360.0f);
    const auto l = message.layout();
    ASSERT_EQ (l.lines.size(), 2u);
    EXPECT_NEAR (l.lines[0].second.getCentreX(), 450.0f, 0.5f);
    EXPECT_EQ (l.button.getY() - juce::roundToInt (l.lines[1].second.getBottom()), 12);
}

TEST (VoiceMessage, aDropMessageShadesTheArea)
{
    VoiceArea area;
    qv_test::GuiTestWindow window (area, 640, 240);
    ModeModel drop;
    drop.hasDropMessage = true;
    drop.lines = { { TextRef::literal ("interview.wav"), 4 } };
    area.message.setModel (drop);
    const auto image = window.snapshot (qv_test::getScreenshotFolder ("bq_ui_workspace_tests").getChildFile ("voice-message-drop.png"));
    // Taken on the left edge, halfway down; the next check is 40 pixels in, where the area's plain
    // fill must have been changed.
    EXPECT_EQ (image.getPixelAt (0, 120).getRed(), 0xff) << "the frame";
    EXPECT_NE (image.getPixelAt (40, 120), juce::Colour (0xff1d1d1b)) << "the tint";
}

} // namespace

namespace
{
// The status holds the recording flag, a start time with its own valid flag, and the recorded
// length. With a start the text gives start and start plus length, so 65 and 10 read 01:05 to
// 01:15; without one it gives the length alone, 75 as 1:15. A negative length counts as zero, and
// 3700 seconds brings in the hours.
TEST (RecordingBanner, readsTheStatusAsReadyOrTheRecordedSpan)
{
    struct Case
    {
        bq2::editor::RecordingProgress status;
        const char* expected;
    };
    // The rows with 65.996 and 65.994 pin the rounding: the first moves up to 01:06, the second
    // stays at 01:05, so times are not rounded at the half second.
    const Case cases[] = {
        { { false, 0.0, false, 0.0 }, "Ready to record \xc2\xb7 start playback in your DAW" },
        { { true, 65.0, true, 10.0 }, "Recording from your DAW \xc2\xb7 01:05 \xe2\x80\x93 01:15" },
        { { true, 65.996, true, 0.0 }, "Recording from your DAW \xc2\xb7 01:06 \xe2\x80\x93 01:06" },
        { { true, 65.994, true, 0.0 }, "Recording from your DAW \xc2\xb7 01:05 \xe2\x80\x93 01:05" },
        { { true, 65.0, true, -4.0 }, "Recording from your DAW \xc2\xb7 01:05 \xe2\x80\x93 01:05" },
        { { true, 3700.0, true, 1.0 }, "Recording from your DAW \xc2\xb7 1:01:40 \xe2\x80\x93 1:01:41" },
        { { true, 0.0, false, 75.0 }, "Recording from your DAW \xc2\xb7 1:15" },
    };
    for (const auto& c : cases)
    {
        bq2::editor::RecordingBanner banner;
        // Assigned before `setShown`, because the text is read right afterwards with no timer tick
        // in between.
        banner.getStatus = [&] { return c.status; };
        banner.setShown (true);
        EXPECT_EQ (banner.getText(), juce::String::fromUTF8 (c.expected));
        EXPECT_EQ (banner.isWaiting(), ! c.status.recording);
    }
}

// Calls the timer by hand and moves the animator's clock itself, so no real time is involved.
// While recording, each tick starts one fade, down to 0.35 or back to 1, and 1.1 on the clock is
// enough to finish it.
TEST (RecordingBanner, pulsesWhileRecordingUnlessMotionIsReduced)
{
    bq2::motion::Animator animator { bq2::motion::FrameSourceFactory {} };
    animator.setClock (1.0);
    bq2::editor::RecordingBanner banner;
    banner.setAnimator (&animator);
    bq2::editor::RecordingProgress status;
    banner.getStatus = [&] { return status; };
    banner.setShown (true);
    EXPECT_FLOAT_EQ (banner.getDotOpacity(), 0.35f) << "dim and still while waiting";
    // A tick while waiting must not start a fade, hence the unchanged value after the clock has
    // moved.
    banner.timerCallback();
    animator.advanceClock (1.0);
    EXPECT_FLOAT_EQ (banner.getDotOpacity(), 0.35f);

    status.recording = true;
    banner.timerCallback();
    animator.advanceClock (1.1);
    EXPECT_NEAR (banner.getDotOpacity(), 0.35f, 1e-3) << "fades out";
    banner.timerCallback();
    animator.advanceClock (1.1);
    EXPECT_NEAR (banner.getDotOpacity(), 1.0f, 1e-3) << "and back";

    animator.forceReducedMotion (true);
    // The next fade would go down again; with motion reduced the dot stays at full opacity.
    banner.timerCallback();
    EXPECT_FLOAT_EQ (banner.getDotOpacity(), 1.0f);
}

TEST (RecordingBanner, sitsOnTopOfTheVoiceAreaAndStopsOnItsButton)
{
    EXPECT_EQ (bq2::editor::bannerBounds ({ 10, 20, 300, 200 }), juce::Rectangle<int> (10, 20, 300, 34));
    // An area lower than the banner's 34 pixels limits it to the area's own height.
    EXPECT_EQ (bq2::editor::bannerBounds ({ 10, 20, 300, 12 }).getHeight(), 12);

    VoiceArea area;
    qv_test::GuiTestWindow window (area, 640, 240);
    int stops = 0;
    area.banner.onStop = [&] { ++stops; };
    area.banner.getStatus = [] { return bq2::editor::RecordingProgress { true, 65.0, true, 10.0 }; };
    area.banner.setShown (true);
    // Raises the banner above the message, which fills the same area; `false` leaves the keyboard
    // focus where it is.
    area.banner.toFront (false);
    window.snapshot (qv_test::getScreenshotFolder ("bq_ui_workspace_tests").getChildFile ("recording-banner.png"));
    window.click (area.banner.getStopButton());
    EXPECT_EQ (stops, 1);
    EXPECT_EQ (area.banner.getStopButton().getRight(), 640 - 12);

    area.banner.setShown (false);
    EXPECT_FALSE (area.banner.isVisible());
}
} // namespace
