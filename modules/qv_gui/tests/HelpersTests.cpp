/*
 * Checks the free helper functions for component properties, placement, layout, size limits and
 * text measuring, along with a few small helper classes. Most tests call a helper on plain
 * components or rectangles and compare the result with bounds worked out by hand. No window is
 * opened. Several tests reuse one component from step to step, so the expected bounds depend on
 * the calls before.
 */
#include <qv_gui/qv_gui.h>

#include <gtest/gtest.h>

namespace
{
using namespace qv_gui;
using R = juce::Rectangle<int>;

TEST (ComponentHelpers, propertiesAndAccessibilityIgnoreANullComponent)
{
    const juce::Identifier name ("thickness");
    // These calls have no result to check: the test would crash here if one of them used the null
    // pointer.
    setComponentProperty (nullptr, name, 3);
    setComponentStringProperty (nullptr, name, "x");
    setComponentBoolProperty (nullptr, name, true);
    setAccessibilityProperties (nullptr, "t", "d", juce::Component::FocusContainerType::focusContainer, true);

    juce::Component c;
    setComponentProperty (&c, name, 3);
    EXPECT_EQ ((int) c.getProperties()[name], 3);
    setComponentBoolProperty (&c, "flag", true);
    EXPECT_TRUE ((bool) c.getProperties()["flag"]);
    setAccessibilityProperties (&c, "Title", "Description", juce::Component::FocusContainerType::keyboardFocusContainer, true);
    EXPECT_EQ (c.getTitle(), "Title");
    EXPECT_EQ (c.getDescription(), "Description");
    EXPECT_TRUE (c.getWantsKeyboardFocus());
    EXPECT_TRUE (c.isKeyboardFocusContainer());
}

TEST (ComponentHelpers, placingRectangles)
{
    struct Case
    {
        int flags;
        R expected;
    };
    const R item (0, 0, 20, 10), area (100, 50, 200, 100);
    const Case cases[] = {
        { juce::Justification::left | juce::Justification::top, { 100, 50, 20, 10 } },
        { juce::Justification::right | juce::Justification::bottom, { 280, 140, 20, 10 } },
        { juce::Justification::centred, { 190, 95, 20, 10 } },
        { 12, { 190, 50, 20, 10 } },   // top, horizontally centred
    };
    // Centred, for example: x = 100 + (200 - 20) / 2 = 190 and y = 50 + (100 - 10) / 2 = 95.
    for (const auto& c : cases)
        EXPECT_EQ (placeInside (item, area, c.flags), c.expected) << c.flags;

    // The side is the shorter one, 40, and x = 10 + (100 - 40) / 2 = 40.
    EXPECT_EQ (getCentredSquare ({ 10, 10, 100, 40 }), R (40, 10, 40, 40));
    EXPECT_EQ (getCentredSquareF ({ 0.0f, 0.0f, 5.0f, 2.0f }), juce::Rectangle<float> (1.5f, 0.0f, 2.0f, 2.0f));
    // Only the position is clamped, x from -5 to 0 and y from 500 to 200; the size stays.
    EXPECT_EQ (clampPosition ({ -5, 500, 10, 10 }, 0, 100, 0, 200), R (0, 200, 10, 10));
    EXPECT_TRUE (hitTestInset (2, { 0, 0, 10, 10 }, 5, 5));
    EXPECT_FALSE (hitTestInset (2, { 0, 0, 10, 10 }, 1, 5));
}

TEST (ComponentHelpers, layoutComponentsInARowAndAColumn)
{
    juce::Component a, b;
    a.setSize (20, 10);
    b.setSize (30, 16);
    juce::Array<juce::Component*> row { &a, &b };
    layoutComponents (row, { 0, 0, 200, 40 }, 5, juce::Justification::verticallyCentred, false);
    // The layout empties the array it is given, so a new one is built for each call below.
    EXPECT_TRUE (row.isEmpty());
    EXPECT_EQ (a.getBounds(), R (5, 15, 20, 10));
    // x = 5 + 20 + 5 = 30, and y = (40 - 16) / 2 = 12 centres the component by its own height.
    EXPECT_EQ (b.getBounds(), R (30, 12, 30, 16));

    juce::Array<juce::Component*> centred { &a, &b };
    layoutComponents (centred, { 0, 0, 200, 40 }, 5, juce::Justification::horizontallyCentred, false);
    // The group is 5 + 25 + 35 = 65 wide, centred: it starts at 67.
    EXPECT_EQ (a.getX(), 67 + 5);
    EXPECT_EQ (b.getX(), 67 + 5 + 20 + 5);

    juce::Array<juce::Component*> column { &a, &b };
    layoutComponents (column, { 0, 0, 100, 200 }, 4, juce::Justification::right, true);
    EXPECT_EQ (a.getBounds(), R (80, 4, 20, 10));
    // In a column the gaps run downwards, y = 4 + 10 + 4 = 18, and right alignment gives x = 100 -
    // 30 = 70.
    EXPECT_EQ (b.getBounds(), R (70, 18, 30, 16));
}

TEST (ComponentHelpers, constrainingSizeAndPosition)
{
    juce::Component c;
    c.setBounds (10, 10, 50, 30);
    constrainSize (c, 0, 0, 0, 0, false);
    EXPECT_EQ (c.getBounds(), R (10, 10, 50, 30)) << "no limits change nothing";
    // The minimum width makes it 60 x 30, then the square flag raises the height to the longer
    // side. A limit of 0 means no limit.
    constrainSize (c, 60, 20, 0, 0, true);
    EXPECT_EQ (c.getBounds(), R (10, 10, 60, 60));
    constrainSize (c, 0, 0, 40, 25, false);
    EXPECT_EQ (c.getBounds(), R (10, 10, 40, 25));
    constrainPosition (c, 20, 50, 0, 30);
    // The limits apply to the edges: the bottom may reach 30, so y = 30 - 25 = 5. The 40 wide
    // component does not fit between 20 and 50, and the left limit wins.
    EXPECT_EQ (c.getPosition(), juce::Point<int> (20, 5));

    BetterComponentDragger dragger (&c);
    dragger.setArea ({ 0, 0, 30, 20 });
    dragger.keepInside();
    // At 40 x 25 the component is larger than the area, so the dragger shrinks it as well as
    // moving it.
    EXPECT_EQ (c.getBounds(), R (0, 0, 30, 20));
}

TEST (ComponentHelpers, boundsTextAndTree)
{
    juce::Component c ("Panel");
    c.setBounds (1, 2, 300, 90);
    // The results are in the component's own coordinates, so its position (1, 2) does not appear
    // in them.
    EXPECT_EQ (getPanelBounds (c), R (10, 30 + (60 - 80) / 2, 280, 80));
    EXPECT_EQ (getSideInsetBounds (c), R (16, 0, 268, 90));
    EXPECT_EQ (getTextInsetBounds (c), juce::Rectangle<float> (12.5f, 4.5f, 275.0f, 81.0f));
    EXPECT_EQ (getInsetBounds (200, c), R (200, 200, 0, 0)) << "sizes clamp at 0";
    EXPECT_EQ (getInsetBounds (5, c), R (5, 5, 290, 80));
    setBoundsGrown (3, c, { 10, 10, 4, 4 });
    // Grown by 3 on every side: 10 - 3 = 7 and 4 + 6 = 10. The tree below reports these bounds.
    EXPECT_EQ (c.getBounds(), R (7, 7, 10, 10));

    const auto font = qv_laf::getPresetFont (2);
    EXPECT_FLOAT_EQ (getTextWidth ("ab\nlonger line", font), font.getStringWidthFloat ("longer line"));
    EXPECT_FLOAT_EQ (getTextHeight (font, "a\nb\nc"), 3.0f * font.getHeight());

    juce::Component child;
    c.addAndMakeVisible (child);
    const auto tree = getComponentTree (c);
    EXPECT_EQ (tree.getType().toString(), "Panel");
    EXPECT_EQ (tree.getProperty ("bounds").toString(), "7 7 10 10");
    ASSERT_EQ (tree.getNumChildren(), 1);
    // The child has no name to use as its type, so a fixed type name stands in.
    EXPECT_EQ (tree.getChild (0).getType().toString(), "ComponentTree");
    EXPECT_TRUE ((bool) tree.getChild (0).getProperty ("isVisible"));

    CentredBounds centred ({ 10.0f, 10.0f }, 4.0f);
    EXPECT_EQ (centred.bounds, juce::Rectangle<float> (8.0f, 8.0f, 4.0f, 4.0f));
    centred.setRatio (2.0f);
    // The ratio is capped at 0.99, and width plus height keeps its sum of 8.
    EXPECT_FLOAT_EQ (centred.ratio, 0.99f);
    EXPECT_FLOAT_EQ (centred.bounds.getWidth() + centred.bounds.getHeight(), 8.0f);
}

TEST (MouseEventDebugger, composesALinePerEventWithOrWithoutThePosition)
{
    juce::Component observed, child;
    observed.addAndMakeVisible (child);
    MouseEventDebugger plain (&observed, false), withPositions (&observed, true);
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), { 3.0f, 4.0f }, {}, 0, 0, 0, 0, 0, &child,
                                  &child, juce::Time(), {}, juce::Time(), 1, false);
    // The handlers are called directly with a hand-made event, so no real mouse input is needed.
    withPositions.mouseDown (event);
    plain.mouseWheelMove (event, {});
    EXPECT_EQ (withPositions.getLastLine(), "mouseDown: position(3, 4)");
    EXPECT_EQ (plain.getLastLine(), "mouseWheelMove");

    RandomColourComponent random;
    EXPECT_TRUE (random.getColour().isOpaque());
}
} // namespace
