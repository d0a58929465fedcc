/*
 * Checks the slider's typed value field, its drag notifications, the process-wide gesture count
 * and the text sliders' widths and drawing. In the value field tests a double click opens a popup
 * editor, Return applies the text within the range and Escape drops it, and the message loop has
 * to run in between for focus and closing to take effect. SliderScreen supplies a slider from 0 to
 * 10 standing at 4, and the expected values start from there. The text slider test measures fonts
 * and a rendered image instead of opening a window.
 */
#include <qv_gui/qv_gui.h>

#include <support/GuiTestWindow.h>
#include <support/TestEnvironment.h>

#include <gtest/gtest.h>

namespace
{
using namespace qv_gui;

// Counts drag starts and ends; the value callback is pure virtual in JUCE and so needs an empty
// body.
struct DragCounter : juce::Slider::Listener
{
    int starts = 0, ends = 0;
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override { ++starts; }
    void sliderDragEnded (juce::Slider*) override { ++ends; }
};

struct SliderScreen
{
    // The interval of 0 leaves values unrounded, so 7.5 can be entered. JUCE's own text box is
    // switched off, which leaves the popup as the place to type.
    explicit SliderScreen (int width)
    {
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setWantsKeyboardFocus (true);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setRange (0.0, 10.0, 0.0);
        slider.setValue (4.0);
        screen.addAndMakeVisible (slider);
        slider.setBounds (20, 60, width, 30);
    }
    juce::Component screen;
    Slider slider;
};

TEST (SliderValueField, typedValuesAreClampedAndTheCurrentValueStillCountsAsEntered)
{
    struct Case
    {
        const char* typed;
        double expected;
    };
    // Starting at 4 within 0 to 10: 25 is cut to 10 and -3 to 0, while 4 is the value already
    // there.
    const Case cases[] = { { "7.5", 7.5 }, { "25", 10.0 }, { "-3", 0.0 }, { "4", 4.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        SliderScreen s (200);
        qv_test::GuiTestWindow window (s.screen, 260, 120);
        window.doubleClick (s.slider, { 100, 15 });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        s.slider.setValue (4.0, juce::dontSendNotification); // the presses may have dragged it
        // Counted from here, so that value changes caused by the double click are left out.
        int entered = 0, changes = 0;
        s.slider.onValueEntered = [&entered] { ++entered; };
        s.slider.onValueChange = [&changes] { ++changes; };
        auto* popup = s.slider.getValueInputPopup();
        ASSERT_NE (popup, nullptr);
        EXPECT_TRUE (popup->isShown());
        EXPECT_EQ (popup->getWidth(), 120);
        ASSERT_TRUE (qv_test::waitFor ([popup] { return popup->getEditor().hasKeyboardFocus (false); }, 3000));
        popup->getEditor().setText (c.typed);
        window.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

        EXPECT_DOUBLE_EQ (s.slider.getValue(), c.expected);
        EXPECT_EQ (entered, 1);
        // Typing 4 over 4 sends no value change, yet onValueEntered still fires once.
        EXPECT_EQ (changes, c.expected == 4.0 ? 0 : 1);
        EXPECT_FALSE (popup->isShown());
    }
}

TEST (SliderValueField, escapeDropsTheTypedValueAndTheBubbleComesBack)
{
    SliderScreen s (50);
    s.slider.setValueBubbleEnabled (true);
    qv_test::GuiTestWindow window (s.screen, 260, 120);

    window.doubleClick (s.slider, { 25, 15 });
    s.slider.setValue (4.0, juce::dontSendNotification);
    ASSERT_NE (s.slider.getValueInputPopup(), nullptr);
    EXPECT_EQ (s.slider.getValueInputPopup()->getWidth(), 80) << "never narrower than 80";
    EXPECT_FALSE (s.slider.valueBubbleEnabled) << "no bubble while typing";

    auto* editor = &s.slider.getValueInputPopup()->getEditor();
    ASSERT_TRUE (qv_test::waitFor ([editor] { return editor->hasKeyboardFocus (false); }, 3000));
    editor->setText ("9");
    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (qv_test::waitFor ([&s] { return s.slider.getValueInputPopup() == nullptr; }, 3000));
    EXPECT_DOUBLE_EQ (s.slider.getValue(), 4.0);
    EXPECT_TRUE (s.slider.valueBubbleEnabled);
}

TEST (SliderValueField, neverOpensForTwoValueStylesOrWhenDisabledAndThePressActionFollows)
{
    SliderScreen s (200);
    qv_test::GuiTestWindow window (s.screen, 260, 120);

    // A new handler at each call picks up the slider's present settings; the pair is (press,
    // showMenu). Press follows whether the value field may be opened, and showMenu follows whether
    // onShowMenu is set.
    auto actionsOf = [] (Slider& slider)
    {
        auto handler = slider.createAccessibilityHandler();
        return std::pair { handler->getActions().contains (juce::AccessibilityActionType::press),
                           handler->getActions().contains (juce::AccessibilityActionType::showMenu) };
    };
    EXPECT_EQ (actionsOf (s.slider), std::pair (true, false));
    s.slider.onShowMenu = [] {};
    EXPECT_EQ (actionsOf (s.slider), std::pair (true, true));

    s.slider.setValueInputEnabled (false);
    EXPECT_EQ (actionsOf (s.slider), std::pair (false, true));
    window.doubleClick (s.slider, { 100, 15 });
    EXPECT_EQ (s.slider.getValueInputPopup(), nullptr);

    s.slider.setValueInputEnabled (true);
    // Even a direct request opens nothing, because a two-value slider has no single value to type.
    s.slider.setSliderStyle (juce::Slider::TwoValueHorizontal);
    s.slider.showValueInputPopup();
    EXPECT_EQ (s.slider.getValueInputPopup(), nullptr);
}

TEST (SliderGestures, eachArrowKeyIsOneDragAndTheProcessWideCountNeverGoesNegative)
{
    SliderScreen s (200);
    s.slider.setRange (0.0, 10.0, 1.0);
    DragCounter drags;
    s.slider.addListener (&drags);
    qv_test::GuiTestWindow window (s.screen, 260, 120);
    ASSERT_TRUE (window.focus (s.slider));

    window.pressKey (juce::KeyPress (juce::KeyPress::rightKey));
    window.pressKey (juce::KeyPress (juce::KeyPress::rightKey));
    window.pressKey (juce::KeyPress ('a', {}, 'a'));
    EXPECT_EQ (drags.starts, 2);
    EXPECT_EQ (drags.ends, 2);
    EXPECT_GT (s.slider.getValue(), 4.0);
    s.slider.removeListener (&drags);

    // Two sliders held at once count two; surplus ends leave the count alone.
    const int before = SliderGestureCounter::getActiveGestureCount();
    // The count covers the whole process, so the checks are relative to the value it had before.
    // The two starts on counterA count once and counterB adds one, giving 2; destroying counterB
    // gives back its own, leaving 1; the first end on counterA makes it 0 and the second changes
    // nothing.
    Slider a, b;
    SliderGestureCounter counterA (a);
    counterA.sliderDragStarted (&a);
    counterA.sliderDragStarted (&a);
    {
        SliderGestureCounter counterB (b);
        counterB.sliderDragStarted (&b);
        EXPECT_EQ (SliderGestureCounter::getActiveGestureCount(), before + 2);
    }
    EXPECT_EQ (SliderGestureCounter::getActiveGestureCount(), before + 1) << "a counter going away while held";
    counterA.sliderDragEnded (&a);
    counterA.sliderDragEnded (&a);
    EXPECT_EQ (SliderGestureCounter::getActiveGestureCount(), before);
}

TEST (TextSliders, widthsFollowTheTextsAndTheArrowSitsInTheFirstTenthWhenLeftAligned)
{
    auto slider = TextSlider::create (1);
    EXPECT_EQ (slider->valueStyle.normal.colour, qv_laf::getColour (qv_laf::accent1));
    EXPECT_EQ (slider->prefixStyle.hover.colour, qv_laf::getColour (qv_laf::grey1));
    slider->setRange (0.0, 100.0, 1.0);
    slider->setValue (7.0);
    const auto& font = slider->valueStyle.normal.font;
    EXPECT_EQ (slider->getIdealWidth(), font.getStringWidth ("7"));
    slider->prefix = "Gain ";
    slider->suffix = " %";
    EXPECT_EQ (slider->getIdealWidth(),
               font.getStringWidth ("Gain ") + font.getStringWidth ("7") + slider->suffixStyle.normal.font.getStringWidth (" %"));
    // The widest text comes from the range, here "100", not from the current 7.
    EXPECT_EQ (slider->getWidestValueTextWidth(), font.getStringWidth ("100"));
    // Takes the place of the measured value width in getMaxWidth; prefix and suffix are still
    // measured.
    slider->fixedValueWidth = 3;
    EXPECT_EQ (slider->getMaxWidth(), 3 + font.getStringWidth ("Gain ") + slider->suffixStyle.normal.font.getStringWidth (" %"));

    // The arrow of a left-aligned arrow slider is drawn inside the first tenth of its width.
    auto arrow = TextSliderWithDropdownArrow::create (juce::Colours::white);
    arrow->setRange (0.0, 100.0, 1.0);
    arrow->setValue (50.0);
    arrow->setJustification (juce::Justification::centredLeft);
    // No prefix text is assigned here, so the red of the prefix style marks the arrow while the
    // value is drawn white.
    arrow->prefixStyle.setAll (juce::Colours::red);
    arrow->valueStyle.setAll (juce::Colours::white);
    arrow->setSize (200, 30);
    auto image = arrow->createComponentSnapshot (arrow->getLocalBounds(), false, 1.0f);
    // Despite the name this is the leftmost column with a clearly red pixel, or -1 when there is
    // none. The limit of 20 below is a tenth of the width of 200.
    int reddestX = -1;
    for (int x = 0; x < image.getWidth() && reddestX < 0; ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (auto p = image.getPixelAt (x, y); p.getRed() > 200 && p.getGreen() < 60)
                reddestX = x;
    EXPECT_GE (reddestX, 0);
    EXPECT_LT (reddestX, 20);
}
} // namespace
