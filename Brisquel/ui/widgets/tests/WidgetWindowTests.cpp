/*
 * Puts two plain widgets in a test window, feeds them mouse and key input, and checks the state
 * they report and whether the focus ring is really drawn. The first test goes from a click to
 * focus given by code and then to Tab, so each step starts from the focus the step before left
 * behind. The second follows hover and press on one widget, then disables it.
 */
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/widgets/base/Widget.h>

#include <gmock/gmock.h>
#include <support/GuiTestWindow.h>

using namespace bq2::widgets;

namespace
{
struct RingWidget : Widget
{
    void paint (juce::Graphics& g) override { paintFocusRing (g, getLocalBounds().toFloat(), 6.0f); }
    void stateChanged() override
    {
        ++stateChanges;
        Widget::stateChanged();
    }
    int stateChanges = 0;
};

struct TwoWidgets : juce::Component
{
    TwoWidgets()
    {
        addAndMakeVisible (first);
        addAndMakeVisible (second);
        first.setBounds (10, 10, 60, 30);
        second.setBounds (90, 10, 60, 30);
        setSize (160, 50);
    }
    void paint (juce::Graphics& g) override { g.fillAll (bq2::theme::Palette::window); }
    RingWidget first, second;
};

// The widget paints nothing but its ring, and the snapshot leaves out the parent's fill, so a
// pixel with alpha on the top edge can only come from the ring. For a 60 by 30 widget the pixel
// read is (30, 1).
bool ringPainted (RingWidget& widget)
{
    const auto image = widget.createComponentSnapshot (widget.getLocalBounds());
    return image.getPixelAt (widget.getWidth() / 2, 1).getAlpha() > 100;
}
} // namespace

TEST (WidgetFocus, clicksNeverFocusAWidgetButTabAndCodeDoAndShowTheRing)
{
    TwoWidgets content;
    qv_test::GuiTestWindow window (content, content.getWidth(), content.getHeight());

    window.click (content.first);
    EXPECT_FALSE (content.first.hasKeyboardFocus (false));
    EXPECT_FALSE (content.first.isFocusVisible());
    EXPECT_GT (content.first.stateChanges, 0) << "press and release repaint";

    ASSERT_TRUE (window.focus (content.first));
    EXPECT_TRUE (content.first.isFocusVisible()) << "focus given by code shows the ring";
    EXPECT_TRUE (ringPainted (content.first));

    window.pressKey (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_TRUE (content.second.hasKeyboardFocus (false));
    EXPECT_TRUE (content.second.isFocusVisible());
    EXPECT_FALSE (content.first.isFocusVisible());
    EXPECT_FALSE (ringPainted (content.first));
    window.snapshot (qv_test::getScreenshotFolder ("bq_ui_widgets").getChildFile ("focus_ring.png"));
}

TEST (WidgetFocus, hoverAndPressFollowTheMouseWhileEnabled)
{
    TwoWidgets content;
    qv_test::GuiTestWindow window (content, content.getWidth(), content.getHeight());

    window.moveMouse (content.first, { 30, 15 });
    EXPECT_TRUE (content.first.isHovered());
    EXPECT_FALSE (content.second.isHovered());
    window.pressMouse (content.first, { 30, 15 });
    EXPECT_TRUE (content.first.isPressed());
    window.releaseMouse (content.first, { 30, 15 });
    EXPECT_FALSE (content.first.isPressed());

    content.first.setEnabled (false);
    // One pixel off the earlier spot, so that the pointer really moves over the disabled widget.
    window.moveMouse (content.first, { 31, 15 });
    EXPECT_FALSE (content.first.isHovered());
    window.moveMouseAway();
    EXPECT_FALSE (content.first.isHovered());
}
