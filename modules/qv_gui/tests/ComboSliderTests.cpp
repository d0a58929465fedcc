/*
 * Tests sliders that carry a combo box, bound either to one parameter or to several that a choice
 * parameter switches between. The fixture owns a parameter state with two float parameters and one
 * choice, and a rotary slider on a bare component. Tests bind the slider, change parameters or
 * send clicks, then read back label, value and popup state. Changes to the choice and menu
 * openings are given time on the message loop before they are checked.
 */
#include <qv_gui/qv_gui.h>

#include <support/GuiTestWindow.h>
#include <support/TestEnvironment.h>

#include <support/NullAudioProcessor.h>

#include <gtest/gtest.h>

namespace
{
using namespace qv_gui;

juce::AudioProcessorValueTreeState::ParameterLayout layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout l;
    // The defaults differ (10 and 60) so that the slider's value tells which parameter it is bound
    // to.
    l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "fast", 1 }, "Fast", 0.0f, 100.0f, 10.0f));
    l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "slow", 1 }, "Slow", 0.0f, 100.0f, 60.0f));
    l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "which", 1 }, "Which",
                                                         juce::StringArray { "Fast", "Slow", "Other" }, 0));
    return l;
}

class ComboSliderTest : public ::testing::Test
{
protected:
    // Declaration order matters: the state is built on the host, and the slider comes last so that
    // it is destroyed while the state it attaches to still exists.
    qv_test::NullAudioProcessor host;
    juce::AudioProcessorValueTreeState state { host, nullptr, "State", layout() };
    juce::Component screen;
    RotaryComboSlider slider;

    void SetUp() override
    {
        screen.addAndMakeVisible (slider);
        slider.setBounds (20, 20, 100, 100);
    }
};

TEST_F (ComboSliderTest, oneParameterHidesTheMenuAndOpensTheValueFieldOnDoubleClick)
{
    slider.setAttachment (state, "fast", "Attack");
    qv_test::GuiTestWindow window (screen, 160, 160);
    EXPECT_TRUE (slider.isBound());
    EXPECT_FALSE (slider.hasChoice());
    EXPECT_FALSE (slider.getComboBox().isVisible());
    EXPECT_DOUBLE_EQ (slider.getValue(), 10.0);

    window.click (slider, { 50, 50 });
    EXPECT_FALSE (slider.getComboBox().isPopupActive());
    window.doubleClick (slider, { 50, 50 });
    ASSERT_NE (slider.getValueInputPopup(), nullptr);
    EXPECT_TRUE (slider.getValueInputPopup()->isShown());
}

TEST_F (ComboSliderTest, aChoiceRebindsTheSliderAndPlainClicksToggleTheMenu)
{
    const juce::StringArray texts { "Fast\nAttack", "Slow", "Other" };
    slider.setAttachments ("which", &texts, &texts, { "fast", "slow" }, state);
    EXPECT_TRUE (slider.hasChoice());
    EXPECT_EQ (slider.getComboBox().getItemText (0), "Fast Attack") << "one line in the menu";
    EXPECT_EQ (slider.getLabel(), "Fast\nAttack") << "two lines in the label";
    EXPECT_DOUBLE_EQ (slider.getValue(), 10.0);

    // Hosts set normalised values: index 1 of three choices converts to 0.5, and index 2 is the
    // 1.0 used further down.
    state.getParameter ("which")->setValueNotifyingHost (state.getParameter ("which")->convertTo0to1 (1.0f));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (slider.getLabel(), "Slow");
    EXPECT_DOUBLE_EQ (slider.getValue(), 60.0);

    state.getParameter ("which")->setValueNotifyingHost (1.0f); // "Other": no parameter id for it
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (slider.isBound());

    qv_test::GuiTestWindow window (screen, 160, 160);
    window.doubleClick (slider, { 50, 50 });
    EXPECT_EQ (slider.getValueInputPopup(), nullptr) << "no value field with a choice";
    // Plain clicks toggle the menu, so the double click may have left one open. It is closed first
    // so that the next click is known to open it.
    juce::PopupMenu::dismissAllActiveMenus();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    window.click (slider, { 50, 50 });
    // The menu may open and close some time after the click, so the state is polled for up to 3
    // seconds.
    EXPECT_TRUE (qv_test::waitFor ([this] { return slider.getComboBox().isPopupActive(); }, 3000));
    window.click (slider, { 50, 50 });
    EXPECT_TRUE (qv_test::waitFor ([this] { return ! slider.getComboBox().isPopupActive(); }, 3000));
}

TEST_F (ComboSliderTest, theValueRingSpansItsArcAndTheMarginTakesNoPresses)
{
    slider.setAttachment (state, "fast", "Attack");
    // The parameter runs from 0 to 100, so these two values are the ends of the ring.
    slider.setValue (0.0);
    EXPECT_FLOAT_EQ (slider.getValueRingEnd(), RotaryComboSlider::ringStart);
    slider.setValue (100.0);
    EXPECT_NEAR (slider.getValueRingEnd(), 8.852312f, 1.0e-5f);
    EXPECT_FALSE (slider.hitTest (2, 50));
    EXPECT_TRUE (slider.hitTest (6, 50));
    // The text holds both blanks and a line break, so this fails if the conversion merges blanks
    // or turns them into breaks.
    EXPECT_EQ (ComboSlider::toLabel (ComboSlider::toMenuText ("Two  blanks\nand a break")), "Two  blanks\nand a break");
}
} // namespace

namespace
{
TEST_F (ComboSliderTest, aTextComboSliderIsAsHighAsItsTwoTextsAndDrawsThem)
{
    TextComboSlider text;
    text.setPreferredWidth (120.0f);
    text.placeAt (10, 200, 20.0f, 12.0f);
    const float f = text.getLookAndFeel().getTypefaceForFont (juce::Font())->getHeightToPointsFactor();
    // 20 + 3 + 24 = 47, divided by the default typeface's factor and cut to whole pixels. The 200
    // given to placeAt is the bottom edge, not the top.
    EXPECT_EQ (text.getHeight(), (int) ((20.0f + 3.0f + 24.0f) / f));
    EXPECT_EQ (text.getBottom(), 200);
    EXPECT_EQ (text.getWidth(), 120);
    EXPECT_EQ (text.getComboBox().getBounds(), text.getLocalBounds()) << "the menu opens over the whole slider";

    text.setAttachment (state, "slow", "Release");
    text.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    // A snapshot paints without a window. With the text set to white, one bright pixel is enough
    // to show that something was drawn, and the loops stop there.
    auto image = text.createComponentSnapshot (text.getLocalBounds(), false, 1.0f);
    bool drawn = false;
    for (int y = 0; y < image.getHeight() && ! drawn; ++y)
        for (int x = 0; x < image.getWidth() && ! drawn; ++x)
            drawn = image.getPixelAt (x, y).getBrightness() > 0.8f;
    EXPECT_TRUE (drawn);
}
} // namespace
