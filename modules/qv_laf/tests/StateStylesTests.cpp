/*
 * Checks how colours and text styles are chosen from a component's mouse state, and how the style
 * sets are built, changed and drawn with. The first test drives a real component pair through a
 * test window with simulated mouse moves and presses. The second needs no window: it inspects the
 * built values and then draws into a small image to read the colour back.
 */
#include <qv_laf/qv_laf.h>

#include <support/GuiTestWindow.h>

#include <gtest/gtest.h>

namespace
{
using namespace qv_laf;

TEST (StateStyles, theStateFollowsTheMouseOnTheComponentItselfNotOnItsChildren)
{
    juce::Component parent, child;
    parent.addAndMakeVisible (child);
    // The child covers the right half of the 200 by 100 parent. The parent's point (20, 20)
    // therefore lies outside it, and the two can be pointed at separately.
    child.setBounds (100, 0, 100, 100);
    qv_test::GuiTestWindow window (parent, 200, 100);

    const StateColours colours { juce::Colours::red, juce::Colours::green, juce::Colours::blue };
    auto styles = makeDimTextStyles (getPresetFont (2));

    EXPECT_EQ (colours.forState (parent), juce::Colours::red);
    window.moveMouse (parent, { 20, 20 });
    EXPECT_EQ (colours.forState (parent), juce::Colours::green);
    EXPECT_EQ (styles.forState (parent).colour, juce::Colour (0xFF989898));
    window.pressMouse (parent, { 20, 20 });
    EXPECT_EQ (colours.forState (parent), juce::Colours::blue);
    EXPECT_EQ (styles.forState (parent).colour, juce::Colours::white);
    // The button must be up again before the child is pressed, or the parent's own press would
    // still be in play.
    window.releaseMouse (parent, { 20, 20 });

    window.pressMouse (child, { 20, 20 });
    EXPECT_EQ (colours.forState (parent), juce::Colours::red) << "a press on a child leaves the parent normal";
    EXPECT_EQ (colours.forState (child), juce::Colours::blue);
    window.releaseMouse (child, { 20, 20 });
    window.moveMouseAway();
    EXPECT_EQ (colours.forState (child), juce::Colours::red);
}

TEST (StateStyles, buildersSettersAndApplyUseOneFontInEveryState)
{
    const auto font = getPresetFont (3);
    const auto dim = makeDimTextStyles (font);
    const auto bright = makeBrightTextStyles (font);
    EXPECT_EQ (dim.normal.colour, juce::Colour (0xFF616161));
    EXPECT_EQ (dim.hover.colour, juce::Colour (0xFF989898));
    EXPECT_EQ (dim.pressed.colour, juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (bright.normal.colour, juce::Colour (0xFF989898));
    EXPECT_EQ (bright.hover.colour, juce::Colour (0xFFAEAEAE));
    EXPECT_EQ (bright.pressed.colour, juce::Colour (0xFFFFFFFF));
    for (const auto* style : { &dim.normal, &dim.hover, &dim.pressed, &bright.pressed })
        EXPECT_EQ (style->font, font);

    // The setters change all three states in place, so they work on a copy. Checking hover and
    // pressed afterwards shows that they reach beyond the normal state.
    auto styles = dim;
    styles.setAll (juce::Colours::orange);
    styles.setFont (getPresetFont (0));
    EXPECT_EQ (styles.hover.colour, juce::Colours::orange);
    EXPECT_EQ (styles.pressed.font, getPresetFont (0));

    juce::AttributedString text;
    styles.normal.appendTo (text, "Hello");
    ASSERT_EQ (text.getNumAttributes(), 1);
    EXPECT_EQ (text.getAttribute (0).colour, juce::Colours::orange);
    EXPECT_EQ (text.getAttribute (0).font, getPresetFont (0));

    // A software image keeps its pixels in ordinary memory, so the result can be read back
    // directly.
    juce::Image image (juce::Image::ARGB, 4, 4, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    juce::Component idle;
    // The idle component has no mouse over it, which selects the normal state. fillAll without an
    // argument paints with the current colour, so the pixel shows what apply has set.
    styles.apply (g, idle);
    g.fillAll();
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colours::orange);
}
} // namespace
