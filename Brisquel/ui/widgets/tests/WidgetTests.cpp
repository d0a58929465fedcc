/*
 * Tests the behaviour widgets get from their base class, and the shared painting helpers. The
 * widget tests build small component trees without a window on screen, because activation keys,
 * the animator and the enabled state all depend on a widget's parents. The painting tests draw
 * into an image in memory and read single pixels back, comparing alpha values instead of whole
 * pictures.
 */
#include <Brisquel/ui/theme/motion/Animator.h>
#include <Brisquel/ui/widgets/base/ModalLayer.h>
#include <Brisquel/ui/widgets/base/MotionRoot.h>
#include <Brisquel/ui/widgets/base/Widget.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>

#include <gmock/gmock.h>

using namespace bq2::widgets;

namespace
{
// Counts the notifications, so a test can tell a change that was reported twice or not at all from
// one reported once.
struct CountingWidget : Widget
{
    void animatorChanged() override { ++animatorChanges; }
    int animatorChanges = 0;
};

// The Component base puts it into the tree and MotionRoot lets widgets below it find the animator.
// The clock is public so that a test can compare its address with what the widget returns.
struct Root : juce::Component, MotionRoot
{
    bq2::motion::Animator& animator() override { return clock; }
    bq2::motion::Animator clock { bq2::motion::FrameSourceFactory {} };
};

juce::KeyPress key (int code, juce::ModifierKeys mods = {})
{
    return { code, mods, 0 };
}
} // namespace

TEST (Widget, returnActivatesEverywhereAndSpaceOnlyInsideADialog)
{
    Widget inEditor;
    struct DialogLayer : juce::Component, ModalLayer
    {
    } dialog;
    Widget inDialog;
    // The widget is added without being made visible, so the result rests on its parent alone. It
    // is declared after the dialog and is therefore destroyed first.
    dialog.addChildComponent (inDialog);

    // Any of the modifiers tried here cancels the activation, inside a dialog as well as outside.
    const struct
    {
        const char* name;
        juce::KeyPress press;
        bool inEditor, inDialog;
    } cases[] = {
        { "return", key (juce::KeyPress::returnKey), true, true },
        { "space", key (juce::KeyPress::spaceKey), false, true },
        { "ctrl+return", key (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier), false, false },
        { "shift+space", key (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier), false, false },
        { "alt+space", key (juce::KeyPress::spaceKey, juce::ModifierKeys::altModifier), false, false },
        { "a", key ('a'), false, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (inEditor.isActivationKey (c.press), c.inEditor) << c.name;
        EXPECT_EQ (inDialog.isActivationKey (c.press), c.inDialog) << c.name;
    }
}

TEST (Widget, findsTheAnimatorOfItsMotionRootAndReportsOnlyRealChanges)
{
    Root first, second;
    juce::Component container;
    first.addAndMakeVisible (container);
    CountingWidget widget;

    // The container stands between the root and the widget, so the search has to go beyond the
    // direct parent.
    container.addAndMakeVisible (widget);
    EXPECT_EQ (widget.getAnimator(), &first.clock);
    EXPECT_EQ (widget.animatorChanges, 1);

    // The root moving into a window changes the widget's hierarchy but not its root.
    juce::Component window;
    window.addAndMakeVisible (first);
    EXPECT_EQ (widget.animatorChanges, 1);

    // JUCE takes a component out of its old parent before adding it to the new one. The widget
    // therefore has no root for a moment and reports twice, which takes the count from 1 to 3.
    second.addAndMakeVisible (widget);
    EXPECT_EQ (widget.getAnimator(), &second.clock);
    EXPECT_EQ (widget.animatorChanges, 3) << "left the first root, then joined the second";

    second.removeChildComponent (&widget);
    EXPECT_EQ (widget.getAnimator(), nullptr);
    EXPECT_EQ (widget.animatorChanges, 4);
}

TEST (Widget, aDisabledWidgetIsNeitherHoveredNorPressedAndPaintsFaded)
{
    juce::Component parent;
    Widget widget;
    parent.addAndMakeVisible (widget);
    widget.setBounds (0, 0, 10, 10);
    // The parent is disabled and not the widget: JUCE treats a component as disabled when any of
    // its parents is.
    parent.setEnabled (false);
    EXPECT_FALSE (widget.isHovered());
    EXPECT_FALSE (widget.isPressed());
    EXPECT_FLOAT_EQ (disabledOpacity (widget), 0.35f);

    juce::Image image (juce::Image::ARGB, 4, 4, true);
    {
        juce::Graphics g (image);
        // The fade has to be a named object that lives through the fill. The block ends before the
        // pixel is read, so both it and the Graphics are finished by then.
        const DisabledAlpha fade (g, widget);
        g.fillAll (juce::Colours::white);
    }
    // 0.35 of 255 is 89.25, and the tolerance covers rounding to an 8-bit alpha.
    EXPECT_NEAR (image.getPixelAt (1, 1).getAlpha(), 0.35f * 255.0f, 1.5f);

    parent.setEnabled (true);
    EXPECT_FLOAT_EQ (disabledOpacity (widget), 1.0f);
    juce::Image solid (juce::Image::ARGB, 4, 4, true);
    {
        juce::Graphics g (solid);
        const DisabledAlpha fade (g, widget);
        g.fillAll (juce::Colours::white);
    }
    EXPECT_EQ (solid.getPixelAt (1, 1).getAlpha(), 255);
}

TEST (Widget, releasedInsideTakesTheWidgetsHitTest)
{
    struct LeftHalf : Widget
    {
        bool hitTest (int x, int) override { return x < 5; }
    } widget;
    widget.setBounds (0, 0, 10, 10);
    // The event names the widget as its component, so x is in the widget's own coordinates. At 7
    // it is within the bounds but fails hitTest, at 12 it is outside both, and at 2 the button
    // decides.
    const auto release = [&] (float x, juce::ModifierKeys mods)
    {
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { x, 5.0f }, mods,
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &widget, &widget,
                                  juce::Time(), { x, 5.0f }, juce::Time(), 1, false);
        return widget.releasedInside (e);
    };
    EXPECT_TRUE (release (2.0f, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (release (7.0f, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (release (12.0f, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (release (2.0f, juce::ModifierKeys::rightButtonModifier));
}

TEST (WidgetPainting, shadowsFallInsideTheTopEdgeOrBelowTheShape)
{
    const juce::Rectangle<float> box (20.0f, 20.0f, 60.0f, 40.0f);
    juce::Image inner (juce::Image::ARGB, 100, 80, true);
    {
        juce::Graphics g (inner);
        paintInnerShadow (g, box, 6.0f);
    }
    // The box covers y from 20 to 60. Rows 21 and 58 lie equally far inside the top and bottom
    // edge, so a difference between them can only come from the downward offset.
    EXPECT_GT (inner.getPixelAt (50, 21).getAlpha(), 0) << "just inside the top edge";
    EXPECT_GT (inner.getPixelAt (50, 21).getAlpha(), inner.getPixelAt (50, 58).getAlpha()) << "offset downwards";
    EXPECT_EQ (inner.getPixelAt (50, 17).getAlpha(), 0) << "nothing outside";
    EXPECT_EQ (inner.getPixelAt (50, 40).getAlpha(), 0) << "nothing in the middle";

    juce::Image drop (juce::Image::ARGB, 100, 100, true);
    {
        juce::Graphics g (drop);
        paintDropShadow (g, box, 6.0f, 12.0f, 6.0f, 0.5f);
    }
    EXPECT_GT (drop.getPixelAt (50, 64).getAlpha(), 0) << "below the shape";
    // Row 64 is slightly further from the bottom edge than row 16 is from the top, yet it must be
    // darker.
    EXPECT_GT (drop.getPixelAt (50, 64).getAlpha(), drop.getPixelAt (50, 16).getAlpha()) << "more below than above";
    // Half of 255 is 127.5, so 128 allows for rounding up.
    EXPECT_LE (drop.getPixelAt (50, 40).getAlpha(), 128) << "black at the given alpha at most";
    EXPECT_EQ (drop.getPixelAt (2, 2).getAlpha(), 0);
}

TEST (WidgetPainting, textIsOneLineWithAnEllipsisWhenItDoesNotFit)
{
    juce::Image image (juce::Image::ARGB, 60, 20, true);
    juce::Graphics g (image);
    drawText (g, "A text far too long for sixty pixels", { 0.0f, 0.0f, 60.0f, 20.0f }, juce::Font (12.0f),
              juce::Colours::white, juce::Justification::centredLeft);
    int lastInk = 0;
    // Columns are the outer loop, so lastInk ends as the rightmost column with any ink.
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 20; ++y)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                lastInk = x;
    EXPECT_LT (lastInk, 60);
    EXPECT_GT (lastInk, 40) << "the text runs to the end of the box, ending in the ellipsis";

    juce::Component component;
    setTitleAndDescription (component, "Zoom in", "Zooms the timeline in");
    EXPECT_EQ (component.getTitle(), "Zoom in");
    EXPECT_EQ (component.getDescription(), "Zooms the timeline in");
}
