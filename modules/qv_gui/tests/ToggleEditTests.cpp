/*
 * Checks the layout of a row made of a toggle and an edit button, and of the wrapper that adds a
 * popup panel to it. The wrapper's bounds enclose both the row and the panel, so the content's
 * position is relative to that union and not to the screen area passed in. Editing needs content
 * first; the toggle then decides the panel's opacity.
 */
#include <qv_gui/qv_gui.h>

#include <gtest/gtest.h>

namespace
{
using namespace qv_gui;

std::unique_ptr<ToggleEditComponentWithPopup> makePopupRow()
{
    // Ownership of the inner row passes to the wrapper, so tests reach it through getInner().
    return std::make_unique<ToggleEditComponentWithPopup> (std::make_unique<ToggleEditComponent> (qv_laf::getColour (qv_laf::accent1)));
}

TEST (ToggleEdit, theEditButtonTakesTheRightAndTheRowKeepsItsBackdropUntilItOpensPanels)
{
    ToggleEditComponent row (qv_laf::getColour (qv_laf::accent1));
    ASSERT_NE (row.getBackground(), nullptr);
    row.setSize (200, 30);
    EXPECT_EQ (row.getEditButton().getBounds(), juce::Rectangle<int> (164, 0, 36, 30));
    EXPECT_EQ (row.getToggle().getBounds(), juce::Rectangle<int> (0, 0, 164, 30));
    row.setSize (20, 30);
    // The button's usual 36 pixels do not fit into 20, so it is cut to the row's width.
    EXPECT_EQ (row.getEditButton().getWidth(), 20);

    auto popup = makePopupRow();
    EXPECT_EQ (popup->getInner().getBackground(), nullptr);
}

TEST (ToggleEdit, thePanelShowsWhileEditingAtTheToggleAlphaAndTheOutlineOnlyWhenItLiesBelow)
{
    auto row = makePopupRow();
    row->setAreas ({ 10, 10, 200, 30 }, {});
    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (10, 10, 200, 30)) << "no panel area: the row alone";

    row->setEditing (true);
    EXPECT_FALSE (row->getInner().getEditButton().getToggleState()) << "nothing to edit without content";

    auto content = std::make_shared<juce::Component>();
    row->setPopupContent (content);
    row->setPopupContentBounds ({ 0, 0, 100, 40 });
    row->setAreas ({ 10, 10, 200, 30 }, { 10, 40, 240, 80 });
    // The row spans y 10 to 40 and the panel y 40 to 120, so the union is 110 high. In local
    // coordinates the panel starts at y 30, which puts a 100 x 40 content at x (240 - 100) / 2 =
    // 70 and y 30 + (80 - 40) / 2 = 50.
    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (10, 10, 240, 110));
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (70, 50, 100, 40)) << "centred in the panel";
    // The earlier request to edit, made without content, is not remembered once content arrives.
    EXPECT_FALSE (content->isVisible());

    row->setEditing (true);
    EXPECT_TRUE (content->isVisible());
    EXPECT_NEAR (content->getAlpha(), 0.5f, 0.01f) << "the feature is off";
    row->getInner().getToggle().setToggleState (true, juce::sendNotificationSync);
    EXPECT_NEAR (content->getAlpha(), 1.0f, 0.01f) << "switching the feature on lays out again";
    EXPECT_FALSE (row->createOutline().isEmpty());

    // A panel that overlaps the row still shows but gets no outline.
    row->setAreas ({ 10, 10, 200, 30 }, { 10, 20, 240, 80 });
    EXPECT_TRUE (content->isVisible());
    EXPECT_TRUE (row->createOutline().isEmpty());
}
} // namespace
