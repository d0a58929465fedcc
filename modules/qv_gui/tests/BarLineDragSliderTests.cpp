/*
 * Checks geometry, colours and value handling of the bar, line and drag sliders. The bar slider is
 * attached to real parameters held by a small processor, and is also painted into an image whose
 * pixels are sampled. The line slider is only measured. The drag slider gets its input in two
 * ways: events built by hand for the Shift key, and a test window for drags against the limits and
 * for the wheel.
 */
#include <qv_gui/qv_gui.h>

#include <support/GuiTestWindow.h>
#include <support/TestEnvironment.h>

#include <support/NullAudioProcessor.h>

#include <gtest/gtest.h>

namespace
{
using namespace qv_gui;

// The defaults lie at different proportions, so an origin that ignored the range or its skew would
// show: gain gives 24 / 48 = 0.5, mix 25 / 100 = 0.25, and skewed (980 / 19980) ^ 0.25, about
// 0.47.
struct ParameterHost : qv_test::NullAudioProcessor
{
    ParameterHost()
        : state (*this, nullptr, "State",
                 { std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain",
                                                                juce::NormalisableRange<float> (-24.0f, 24.0f), 0.0f),
                   std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "mix", 1 }, "Mix",
                                                                juce::NormalisableRange<float> (0.0f, 100.0f), 25.0f),
                   std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "skewed", 1 }, "Skewed",
                                                                juce::NormalisableRange<float> (20.0f, 20000.0f, 0.0f, 0.25f),
                                                                1000.0f) })
    {
    }

    juce::AudioProcessorValueTreeState state;
};

TEST (HorizontalBarSlider, originAtDefaultIsTheDefaultsProportionForAnyRange)
{
    ParameterHost host;
    struct Case
    {
        const char* id;
        double expected;
    };
    const Case cases[] = { { "gain", 0.5 }, { "mix", 0.25 },
                           { "skewed", juce::NormalisableRange<float> (20.0f, 20000.0f, 0.0f, 0.25f).convertTo0to1 (1000.0f) } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        HorizontalBarSlider slider;
        // The last argument puts the origin at the parameter's default; with false, as further
        // down, the origin is 0.
        slider.attachToParameter (c.id, &host.state, true);
        EXPECT_TRUE (slider.isAttached());
        EXPECT_NEAR (slider.getOrigin(), c.expected, 1.0e-6);
        EXPECT_NEAR (slider.valueToProportionOfLength (slider.getValue()), c.expected, 1.0e-6)
            << "at the default the bar is empty";
    }

    HorizontalBarSlider slider;
    slider.attachToParameter ("mix", &host.state, false);
    EXPECT_EQ (slider.getOrigin(), 0.0);
    const double value = slider.getValue();
    // An empty id detaches the slider, which must keep the value it had while attached.
    slider.attachToParameter ({}, &host.state, true);
    EXPECT_FALSE (slider.isAttached());
    EXPECT_EQ (slider.getValue(), value);
}

TEST (HorizontalBarSlider, fillsFromTheOriginTowardsTheValueAndKeepsItsBackdropInTheParent)
{
    juce::Component screen;
    HorizontalBarSlider slider;
    screen.addAndMakeVisible (slider);
    slider.setBounds (10, 10, 225, 29);
    slider.setRange (0.0, 1.0);
    slider.setOrigin (0.5);
    slider.setFillGradient (juce::ColourGradient (juce::Colours::red, 0, 0, juce::Colours::red, 1, 0, false));
    // The thumb is made invisible because its pixels could hide the fill at a sampled point.
    slider.setColour (juce::Slider::thumbColourId, juce::Colours::transparentBlack);
    EXPECT_EQ (slider.getBackgroundArea().getParentComponent(), &screen);
    // The backdrop is a sibling in the parent, so its bounds are in the parent's coordinates: x =
    // 10 + 12, y = 10 + 4.
    EXPECT_EQ (slider.getBackgroundArea().getBounds(), juce::Rectangle<int> (22, 14, 200, 20));

    // Samples the slider's middle row at a proportion of the track. The snapshot leaves out the
    // backdrop, which belongs to the parent.
    auto redAt = [&slider] (float proportion)
    {
        auto image = slider.createComponentSnapshot (slider.getLocalBounds(), false, 1.0f);
        const auto track = slider.getTrack();
        const auto p = image.getPixelAt ((int) (track.getX() + track.getWidth() * proportion), image.getHeight() / 2);
        return p.getRed() > 200 && p.getGreen() < 50;
    };
    slider.setValue (0.5);
    EXPECT_FALSE (redAt (0.4));
    EXPECT_FALSE (redAt (0.6));
    // The fill now runs from 0.2 to 0.5, which covers 0.3 but not 0.6.
    slider.setValue (0.2);
    EXPECT_TRUE (redAt (0.3)) << "a smaller value fills leftwards";
    EXPECT_FALSE (redAt (0.6));
}

TEST (HorizontalLineSlider, splitsItsWidthBetweenLabelAndLine)
{
    auto slider = HorizontalLineSlider::create (1, false);
    EXPECT_EQ (slider->thumbColours.normal, qv_laf::getColour (qv_laf::accent1));
    slider->label = "Width";
    // The 16-pixel margins on both sides use up all 32 pixels, so nothing is left for label or
    // line.
    slider->setSize (32, 20);
    EXPECT_TRUE (slider->getLabelArea().isEmpty());
    EXPECT_TRUE (slider->getLineSpan().isEmpty());

    slider->setSize (300, 40);
    slider->setLabelWidth (80);
    // Inside the margins lie 16 to 284: the label takes 80 pixels up to 96 and the line gets the
    // rest.
    EXPECT_EQ (slider->getLabelArea(), juce::Rectangle<int> (16, 0, 80, 40));
    EXPECT_EQ (slider->getLineSpan(), juce::Range<int> (96, 284));
    slider->setLabelOnLeft (false);
    EXPECT_EQ (slider->getLabelArea().getRight(), 284);
    EXPECT_EQ (slider->getLineSpan(), juce::Range<int> (16, 204));

    // Measured labels: with the value shown, the wider of the two lines counts.
    slider->setLabelWidth (std::nullopt);
    slider->label = "W";
    slider->setValue (0.5);
    const int plain = slider->getLabelArea().getWidth();
    slider->textFromValueFunction = [] (double) { return juce::String ("a much longer value"); };
    slider->setShowValue (true);
    EXPECT_GT (slider->getLabelArea().getWidth(), plain);
    EXPECT_FALSE (slider->valueBubbleEnabled);
}

TEST (DragSlider, fineModeLimitsAndTheWheel)
{
    juce::Component screen;
    DragSlider slider;
    slider.setRange (0.0, 1.0);
    slider.setValue (0.5);
    screen.addAndMakeVisible (slider);
    slider.setBounds (10, 10, 30, 210);
    slider.setTopInset (5);
    slider.setBottomInset (5); // 200 pixels of travel
    qv_test::GuiTestWindow window (screen, 60, 240);

    // Values grow upwards between the insets: y = 5 + (1 - value) * 200, so 0.5 lies at 105. A y
    // beyond the travel, such as 500, gives the end value.
    EXPECT_EQ (slider.valueToY (0.5), 105);
    EXPECT_DOUBLE_EQ (slider.yToValue (5), 1.0);
    EXPECT_DOUBLE_EQ (slider.yToValue (500), 0.0);

    // 50 pixels down with Shift held move the value as 10 would. Delivered straight to the
    // slider: through the display, the real keyboard's state (no Shift) would come back as a
    // modifier change in the middle of the drag.
    {
        DragSlider fine;
        fine.setRange (0.0, 1.0);
        fine.setValue (0.5);
        fine.setBounds (0, 0, 30, 210);
        fine.setTopInset (5);
        fine.setBottomInset (5);
        // Each event carries the same mouse-down point, y = 105, so the distance dragged is y -
        // 105.
        auto event = [&fine] (int y, juce::ModifierKeys mods)
        {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 15.0f, (float) y }, mods, 1.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, &fine, &fine, juce::Time(), { 15.0f, 105.0f }, juce::Time(), 1, y != 105);
        };
        const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
        fine.mouseDown (event (105, shift));
        fine.mouseDrag (event (155, shift));
        EXPECT_NEAR (fine.getValue(), 0.45, 1.0e-9);
        // The pointer stays at 155 and only Shift is gone, so the full 50 pixels count: 0.5 - 50 /
        // 200 = 0.25.
        fine.mouseDrag (event (155, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
        EXPECT_NEAR (fine.getValue(), 0.25, 1.0e-9) << "without Shift the value follows the mouse";
        fine.mouseUp (event (155, {}));
    }

    // Without limits, y = 6 would give 0.995 and y = 209 would give 0, so both results below come
    // from the limits.
    slider.setLimits ({ 0.2, 0.8 });
    window.pressMouse (slider, { 15, 105 });
    window.dragMouse (slider, { 15, 6 });
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.8);
    window.dragMouse (slider, { 15, 209 });
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.2);
    window.releaseMouse (slider, { 15, 209 });

    // The drag left the value on the lower limit, and the wheel turn must not move it.
    window.turnWheel (slider, { 15, 100 }, 0.1953125f);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.2);
}
} // namespace
