/*
 * Checks how the text combo box answers the mouse wheel, measures its width and takes its colours.
 * BoxScreen puts one box on a bare component; the wheel test shows it in a window, the other
 * queries it directly. The wheel steps build on one another, since selection and accumulator carry
 * over.
 */
#include <qv_gui/qv_gui.h>

#include <support/GuiTestWindow.h>

#include <gtest/gtest.h>

namespace
{
using namespace qv_gui;

struct BoxScreen
{
    BoxScreen()
    {
        box = TextComboBox::create (0, qv_laf::getPresetFont (2));
        // Ids start at 1 because JUCE keeps 0 for no selection. Indices start at 0, so index 1
        // below is "Medium".
        box->addItemList ({ "Soft", "Medium", "Hard", "Brick" }, 1);
        box->setSelectedItemIndex (1, juce::dontSendNotification);
        screen.addAndMakeVisible (*box);
        box->setBounds (20, 20, 120, 30);
    }
    juce::Component screen;
    std::unique_ptr<TextComboBox> box;
};

TEST (ComboBoxWheel, aNotchStepsOneItemFromTheFirstNotchAndSmoothWheelsAccumulate)
{
    BoxScreen s;
    qv_test::GuiTestWindow window (s.screen, 180, 80);
    // X11's notch: 50/256 per notch, not smooth.
    window.turnWheel (*s.box, { 60, 15 }, -0.1953125f);
    EXPECT_EQ (s.box->getSelectedItemIndex(), 2) << "down moves to the next item";
    window.turnWheel (*s.box, { 60, 15 }, 0.1953125f);
    window.turnWheel (*s.box, { 60, 15 }, 0.1953125f);
    EXPECT_EQ (s.box->getSelectedItemIndex(), 0);
    window.turnWheel (*s.box, { 60, 15 }, 0.1953125f);
    EXPECT_EQ (s.box->getSelectedItemIndex(), 0) << "stays inside the list";

    window.turnWheel (*s.box, { 60, 15 }, -0.06f, true);
    EXPECT_EQ (s.box->getSelectedItemIndex(), 1) << "-0.06 x 20 = -1.2: one item on";
    EXPECT_NEAR (s.box->getWheelAccumulator(), -0.2f, 1.0e-5f);
    // Needs the -0.2 left by the event before: -0.2 + 1.2 = 1.0, which does not step back.
    window.turnWheel (*s.box, { 60, 15 }, 0.06f, true);
    EXPECT_EQ (s.box->getSelectedItemIndex(), 1) << "back to +1.0, not above 1";
}

TEST (TextComboBox, drawsItsTextInTheStylesAndMeasuresTheWidestItem)
{
    BoxScreen s;
    s.box->prefix = "Mode ";
    const auto& font = s.box->textStyle.normal.font;
    // "Medium" is both the selected and the widest item, so ideal and maximum width agree here.
    EXPECT_EQ (s.box->getIdealWidth(), s.box->prefixStyle.normal.font.getStringWidth ("Mode ") + font.getStringWidth ("Medium"));
    EXPECT_EQ (s.box->getMaxWidth(), s.box->prefixStyle.normal.font.getStringWidth ("Mode ") + font.getStringWidth ("Medium"));
    EXPECT_EQ (s.box->textStyle.normal.colour, qv_laf::getColour (qv_laf::white));
    EXPECT_EQ (s.box->prefixStyle.normal.colour, qv_laf::getColour (qv_laf::grey2));
    EXPECT_FALSE (s.box->isBackgroundVisible());
    s.box->setBackgroundVisible (true);
    EXPECT_TRUE (s.box->isBackgroundVisible());

    auto accent = TextComboBox::create (1, qv_laf::getPresetFont (2));
    EXPECT_EQ (accent->textStyle.hover.colour, qv_laf::getColour (qv_laf::accent1));
    EXPECT_EQ (accent->getLookAndFeel().findColour (juce::PopupMenu::highlightedTextColourId), qv_laf::getColour (qv_laf::accent1));
}
} // namespace
