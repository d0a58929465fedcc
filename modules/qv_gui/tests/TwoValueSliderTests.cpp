/*
 * Drives a slider with a lower and an upper thumb through simulated mouse events and checks which
 * thumb reacts, where it ends up and when a value bubble shows. Moving the mouse picks the active
 * thumb, and a following press and drag act on it, so the order of move, press, drag and release
 * matters. A shared fixture fixes the scale at 2 pixels a unit, which lets the tests turn x into
 * values by hand.
 */
#include <qv_gui/qv_gui.h>

#include <support/GuiTestWindow.h>
#include <support/TestEnvironment.h>

#include <gtest/gtest.h>

namespace
{
using namespace qv_gui;

// The slider is declared after its parent, so it is destroyed first, while the parent still
// exists.
struct RangeScreen
{
    RangeScreen()
    {
        slider.setRange (0.0, 100.0, 0.0);
        slider.setMinAndMaxValues (20.0, 80.0, juce::dontSendNotification);
        screen.addAndMakeVisible (slider);
        slider.setBounds (10, 10, 220, 30); // track from x 10 to 210 (local): value v at 10 + 2v
    }
    juce::Component screen;
    TwoValueSlider slider { false, 0, 10 };
};

TEST (TwoValueSlider, addressesTheNearerThumbWithTiesAndUntouchedPressesGoingToTheUpper)
{
    RangeScreen s;
    EXPECT_EQ (s.slider.valueToPoint (0.0).x, 10) << "the inset keeps the ends inside";
    EXPECT_EQ (s.slider.valueToPoint (100.0).x, 210);
    qv_test::GuiTestWindow window (s.screen, 260, 60);

    // A press with no move before it moves the upper thumb.
    window.pressMouse (s.slider, { 130, 15 });
    window.releaseMouse (s.slider, { 130, 15 });
    EXPECT_DOUBLE_EQ (s.slider.getMinValue(), 20.0);
    EXPECT_DOUBLE_EQ (s.slider.getMaxValue(), 60.0);

    // Exactly between the thumbs (x for 40): the upper one.
    window.moveMouse (s.slider, { 90, 15 });
    EXPECT_EQ (s.slider.getActiveThumb(), 2);
    window.moveMouse (s.slider, { 60, 15 });
    EXPECT_EQ (s.slider.getActiveThumb(), 1);
    window.pressMouse (s.slider, { 60, 15 });
    window.dragMouse (s.slider, { 40, 15 });
    window.releaseMouse (s.slider, { 40, 15 });
    EXPECT_DOUBLE_EQ (s.slider.getMinValue(), 15.0);

    window.moveMouseAway();
    // 0 means that no thumb is addressed; 1 is the lower and 2 the upper.
    EXPECT_EQ (s.slider.getActiveThumb(), 0);
}

TEST (TwoValueSlider, thumbRangesSnapBackAndDoNotPushTheOtherThumb)
{
    struct Case
    {
        const char* name;
        int dragToX;
        double lowerAfter;
    };
    // The targets stand for the values 20, 70 and 90. The last two exceed the lower thumb's limit
    // of 40 and end there, and even 90, above the upper thumb's 80, leaves that thumb in place.
    const Case cases[] = { { "inside its own range", 50, 20.0 }, { "past its range", 150, 40.0 }, { "beyond the upper thumb", 190, 40.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RangeScreen s;
        s.slider.setThumbRanges ({ 0.0, 40.0 }, { 60.0, 100.0 }, 0.0, 1.0);
        s.slider.setMinAndMaxValues (10.0, 80.0, juce::dontSendNotification);
        qv_test::GuiTestWindow window (s.screen, 260, 60);

        window.moveMouse (s.slider, { 30, 15 });
        ASSERT_EQ (s.slider.getActiveThumb(), 1);
        window.pressMouse (s.slider, { 30, 15 });
        window.dragMouse (s.slider, { c.dragToX, 15 });
        window.releaseMouse (s.slider, { c.dragToX, 15 });
        EXPECT_DOUBLE_EQ (s.slider.getMinValue(), c.lowerAfter);
        EXPECT_DOUBLE_EQ (s.slider.getMaxValue(), 80.0);
    }
}

TEST (TwoValueSlider, showsTheAddressedValueInABubbleOnlyWhenEnabled)
{
    RangeScreen s;
    s.slider.setValuePopup (true, &s.screen);
    s.slider.setTextFromValueFunction ([] (double v) { return juce::String (juce::roundToInt (v)) + " Hz"; });
    qv_test::GuiTestWindow window (s.screen, 260, 60);

    // x 170 is where the upper thumb rests: 10 + 2 x 80.
    window.moveMouse (s.slider, { 170, 15 });
    ASSERT_NE (s.slider.getValuePopup(), nullptr);
    EXPECT_EQ (s.slider.getValuePopup()->getText(), "80 Hz");
    EXPECT_EQ (s.slider.getValuePopup()->getParentComponent(), &s.screen);
    window.moveMouseAway();
    EXPECT_EQ (s.slider.getValuePopup(), nullptr);

    s.slider.setValuePopup (false, &s.screen);
    window.moveMouse (s.slider, { 170, 15 });
    window.pressMouse (s.slider, { 170, 15 });
    window.releaseMouse (s.slider, { 170, 15 });
    EXPECT_EQ (s.slider.getValuePopup(), nullptr);
}

TEST (TwoValueSlider, boundsAroundPointsLeaveTheInsetOnTheTrackAxis)
{
    TwoValueSlider horizontal (false, 3, 10), vertical (true, 10, 3);
    horizontal.setBoundsAroundPoints ({ 100, 50 }, { 40, 50 }, 12, 12);
    // The points may come in either order. The inset of 10 is added at both ends of the track,
    // giving x 30 to 110, while the 3 across it adds nothing to the height.
    EXPECT_EQ (horizontal.getBounds(), juce::Rectangle<int> (30, 44, 80, 12));
    vertical.setBoundsAroundPoints ({ 50, 20 }, { 50, 90 }, 13, 13);
    // The odd thickness of 13 gives 12, as 6 pixels lie on each side of x 50.
    EXPECT_EQ (vertical.getBounds(), juce::Rectangle<int> (44, 10, 12, 90));
}
} // namespace
