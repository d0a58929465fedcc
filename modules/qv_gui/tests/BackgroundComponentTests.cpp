/*
 * Checks that a backdrop stays behind its target, paints the right areas and passes its style on.
 * The tests change the target and read the backdrop's bounds, parent and visibility, or paint it
 * into an image and look at single pixels. A shadow level of 17 also widens the backdrop by 17
 * pixels on each side, and the expected positions are built on that margin.
 */
#include <qv_gui/qv_gui.h>

#include <support/GuiTestWindow.h>

#include <gtest/gtest.h>

namespace
{
using qv_gui::BackgroundComponent;

// Calls paint directly, so the component's own visibility and any cached image play no part. The
// image starts out cleared, which means a pixel with alpha 0 was not painted.
juce::Image paintOf (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paint (g);
    return image;
}

TEST (BackgroundComponent, followsItsTargetsBoundsZOrderVisibilityAndParent)
{
    juce::Component screen, other, target, sibling;
    // With a sibling already behind the target, the backdrop has to be inserted between the two;
    // placing it at the very back would fail the index check.
    screen.addAndMakeVisible (sibling);
    screen.addAndMakeVisible (target);
    target.setBounds (50, 40, 100, 30);
    qv_test::GuiTestWindow window (screen, 300, 200);

    BackgroundComponent backdrop (17);
    backdrop.setTarget (&target);
    EXPECT_EQ (backdrop.getParentComponent(), &screen);
    EXPECT_TRUE (backdrop.isVisible());
    EXPECT_EQ (screen.getIndexOfChildComponent (&backdrop) + 1, screen.getIndexOfChildComponent (&target))
        << "directly behind the target";

    target.setBounds (60, 50, 100, 30);
    // The target's bounds grown by 17 on each side: 60 - 17 = 43, 50 - 17 = 33, 100 + 34 = 134 and
    // 30 + 34 = 64.
    EXPECT_EQ (backdrop.getBounds(), juce::Rectangle<int> (43, 33, 134, 64));

    target.setVisible (false);
    EXPECT_FALSE (backdrop.isVisible());
    target.setVisible (true);
    EXPECT_TRUE (backdrop.isVisible());

    // Adding the target to another parent takes it out of the first. The backdrop must move along
    // without a new setTarget call.
    other.addAndMakeVisible (target);
    EXPECT_EQ (backdrop.getParentComponent(), &other);

    backdrop.setTarget (nullptr);
    EXPECT_FALSE (backdrop.isVisible());
    target.setBounds (0, 0, 10, 10);
    EXPECT_EQ (backdrop.getBounds(), juce::Rectangle<int> (43, 33, 134, 64)) << "a detached backdrop no longer follows";
}

TEST (BackgroundComponent, fillsExactlyTheTargetAreaAndDrawsAnOutlineOnlyInAVisibleColour)
{
    juce::Component screen, target;
    screen.addAndMakeVisible (target);
    qv_test::GuiTestWindow window (screen, 300, 200);
    target.setBounds (50, 50, 100, 30);

    BackgroundComponent backdrop (17);
    backdrop.setTarget (&target);
    backdrop.updatePlacement();
    ASSERT_EQ (backdrop.getBounds().getWidth(), 134);

    const auto fill = qv_laf::getColour (qv_laf::grey5);
    auto image = paintOf (backdrop);
    // Image coordinates are the backdrop's own, so the target's corner is at (17, 17) and this is
    // its centre. Row 17 is the target's top row, where an outline would show, and 17 + 30 + 3
    // lies just below its bottom edge.
    EXPECT_EQ (image.getPixelAt (17 + 50, 17 + 15), fill);
    EXPECT_EQ (image.getPixelAt (17 + 50, 17), fill) << "no outline in the default transparent colour";
    EXPECT_NE (image.getPixelAt (17 + 50, 17 - 3), fill) << "outside the target only the shadow";
    EXPECT_GT (image.getPixelAt (17 + 50, 17 + 30 + 3).getAlpha(), 0) << "the shadow falls below";

    qv_gui::applyBackgroundStyle (backdrop, 1);
    image = paintOf (backdrop);
    EXPECT_EQ (image.getPixelAt (17 + 50, 17), qv_laf::getColour (qv_laf::grey4));

    // Hidden targets get no painting; a deleted one leaves the backdrop painting its last place.
    target.setVisible (false);
    EXPECT_EQ (paintOf (backdrop).getPixelAt (67, 32).getAlpha(), 0);
    {
        // The inner scope deletes the target while the backdrop still refers to it. The last
        // placement was 40 by 20 at an offset of 17, so (37, 27) is its centre and must still show
        // the fill.
        auto temporary = std::make_unique<juce::Component>();
        screen.addAndMakeVisible (*temporary);
        temporary->setBounds (10, 10, 40, 20);
        backdrop.setTarget (temporary.get());
        backdrop.updatePlacement();
    }
    EXPECT_EQ (paintOf (backdrop).getPixelAt (17 + 20, 17 + 10), fill);
    backdrop.updatePlacement();   // nothing left to follow
}

TEST (BackgroundComponent, levelsCopyingAndColourHelpers)
{
    BackgroundComponent a (17), b (0);
    EXPECT_EQ (a.getShadowLevel(), 17);
    EXPECT_NEAR (a.getShadow().colour.getFloatAlpha(), 0.36f, 0.01f);
    EXPECT_NE (a.getCachedComponentImage(), nullptr) << "large shadows are buffered";
    EXPECT_EQ (b.getCachedComponentImage(), nullptr);
    // Both start as true, so the check passes only if the call clears them both.
    bool onItself = true, onChildren = true;
    a.getInterceptsMouseClicks (onItself, onChildren);
    EXPECT_FALSE (onItself || onChildren);

    a.setColour (BackgroundComponent::outlineColourId, juce::Colours::red);
    a.setOutlineThickness (3.0f);
    b.copyStyleFrom (a);
    EXPECT_EQ (b.getShadowLevel(), 17);
    EXPECT_EQ (b.findColour (BackgroundComponent::outlineColourId), juce::Colours::red);
    EXPECT_FLOAT_EQ (b.getOutlineThickness(), 3.0f);
    // Level 17 had made the first backdrop buffered at construction; the second was built with 0
    // and takes over the level without gaining a cached image.
    EXPECT_EQ (b.getCachedComponentImage(), nullptr) << "copying leaves the buffering alone";

    juce::Component plain;
    qv_gui::copyBackgroundColours (plain, &a);
    EXPECT_EQ (plain.findColour (BackgroundComponent::outlineColourId), juce::Colours::red);
    // Neither a null source nor the unknown style 7 may touch the red copied before; the single
    // check below covers both calls.
    qv_gui::copyBackgroundColours (plain, nullptr);
    qv_gui::applyBackgroundStyle (plain, 7);
    EXPECT_EQ (plain.findColour (BackgroundComponent::outlineColourId), juce::Colours::red) << "unknown styles change nothing";
}
} // namespace
