/*
 * Checks that a panel places its sliders side by side, each as wide as its value text, and moves
 * them when a text or the alignment changes.
 */
#include <qv_gui/qv_gui.h>

#include <gtest/gtest.h>

namespace
{
using namespace qv_gui;

std::shared_ptr<TextSlider> valueSlider (double value)
{
    auto slider = TextSlider::create (0);
    slider->setRange (0.0, 100.0, 1.0);
    slider->setValue (value, juce::dontSendNotification);
    return slider;
}

TEST (MultiTextSlider, slotsFollowTheValueTextsAndTheAlignment)
{
    MultiTextSliderComponent panel ("Attack", qv_laf::getPresetFont (2), 0);
    panel.setSize (300, 60);
    EXPECT_EQ (panel.getTitleLabel().getBounds().getBottom(), 30) << "the title sits just above the middle";

    auto first = valueSlider (9.0), second = valueSlider (5.0);
    panel.addSlider (first);
    panel.addSlider (second);
    EXPECT_EQ (first->getX(), 5);
    EXPECT_EQ (first->getY(), 30);
    const int secondX = second->getX();
    EXPECT_EQ (secondX, 5 + first->getWidth() + 5);

    // The notification has to be synchronous: no message loop runs here, so a posted one would not
    // reach the panel before the next line.
    first->setValue (10.0, juce::sendNotificationSync); // "9" becomes "10"
    EXPECT_GT (second->getX(), secondX) << "a wider value pushes the next slider right";

    panel.setAlignment (1);
    // Aligned this way the row is measured from the right: 300 - 5 = 295.
    EXPECT_EQ (second->getRight(), 300 - 5) << "the last ends 5 pixels from the right edge";
}
} // namespace
