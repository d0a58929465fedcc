/*
 * Checks several views without opening a window: drawing is examined through component snapshots,
 * layout through bounds, and animation by calling the timer callback by hand. Most results follow
 * directly from a setter, but the agreement button's click arrives through the message queue, so
 * that test has to run the dispatch loop before it looks at the result.
 */
#include <qv_gui/qv_gui.h>

#include <gtest/gtest.h>

namespace
{
using namespace qv_gui;

// Renders the component at scale 1 into an image and stops at the first pixel that is not fully
// transparent.
bool anyPixelDrawn (juce::Component& c)
{
    auto image = c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;
    return false;
}

TEST (Views, aSpinnerSmallerThanItsStrokeDrawsNothingAndRunsOnlyWhileVisible)
{
    LoadingComponent spinner;
    spinner.setSize (2, 2);
    EXPECT_FALSE (anyPixelDrawn (spinner));
    spinner.setSize (40, 40);
    EXPECT_TRUE (anyPixelDrawn (spinner));

    spinner.setVisible (true);
    EXPECT_TRUE (spinner.isRunning());
    spinner.setVisible (false);
    EXPECT_FALSE (spinner.isRunning());
}

TEST (Views, progressAboveOneFillsTheInnerWidthOnlyAndShowsItsPercentage)
{
    ProgressBarComponent bar;
    bar.progressSource = [] (double& progress, juce::String& status)
    {
        progress = 1.5;
        status = "Rendering";
    };
    // With a transparent track, any opaque pixel in the bar's row comes from the fill, so the
    // alpha check near the right edge is meaningful.
    bar.setColour (ProgressBarComponent::trackColourId, juce::Colours::transparentBlack);
    bar.setColour (ProgressBarComponent::fillColourId, juce::Colours::red);
    bar.setSize (200, 60);
    bar.refresh();
    // The text shows the reported 1.5 unclamped, while the fill stops at the full inner width.
    EXPECT_EQ (bar.getPercentText(), "150%");
    EXPECT_EQ (bar.getPreferredHeight(), bar.getTextHeight() + 28);

    auto image = bar.createComponentSnapshot (bar.getLocalBounds(), false, 1.0f);
    const int y = 60 - 8 - 2;
    EXPECT_GT (image.getPixelAt (100, y).getRed(), 200);
    EXPECT_EQ (image.getPixelAt (195, y).getAlpha(), 0) << "not past the inner area";
}

TEST (Views, theAgreementPanelUsesTheWholeNarrowWidthAndKeepsItsMargins)
{
    EulaComponent eula ("Terms");
    bool agreed = false;
    eula.onResult = [&agreed] (bool result) { agreed = result; };
    eula.setSize (400, 500);
    const int margin = eula.getPanel().getShadowLevel();
    // The bounds include room for the shadow on every side, hence the expansion. The panel itself
    // is 500 - 2 x 32 = 436 high; at a width of 1000 it stays 600 wide and is centred at x 200.
    EXPECT_EQ (eula.getPanel().getBounds(), juce::Rectangle<int> (0, 32, 400, 436).expanded (margin));
    eula.setSize (1000, 500);
    EXPECT_EQ (eula.getPanel().getBounds(), juce::Rectangle<int> (200, 32, 600, 436).expanded (margin));
    EXPECT_EQ (eula.getAgreeButton().getBounds().getWidth(), 140);
    EXPECT_EQ (eula.getTitle().getText(), "License Agreement");
    eula.getAgreeButton().triggerClick();
    // triggerClick() posts a message instead of calling back at once, so agreed would still be
    // false without this short run of the loop.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (agreed);
}

TEST (Views, anOverlayCoversItsAreaOfTheAnchorAndFollowsIt)
{
    juce::Component parent, holder, anchor;
    parent.setSize (400, 300);
    parent.addAndMakeVisible (holder);
    holder.setBounds (50, 40, 300, 200);
    holder.addAndMakeVisible (anchor);
    anchor.setBounds (10, 20, 100, 100);

    OverlayComponent overlay;
    overlay.attach (&anchor, &parent);
    overlay.setArea ({ 5, 5, 20, 10 });
    EXPECT_EQ (overlay.getParentComponent(), &parent);
    // The anchor's origin in the parent is (50 + 10, 40 + 20) = (60, 60), and the area adds 5 to
    // both. Moving the anchor 20 pixels right moves the overlay as far without another call to
    // setArea().
    EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (65, 65, 20, 10));
    anchor.setTopLeftPosition (30, 20);
    EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (85, 65, 20, 10));
}

TEST (Views, aFadingWindowHidesAtZeroReadyToShowAtFullAlpha)
{
    // Sets up the fade state directly, so the test can advance it step by step without waiting for
    // a timer.
    struct Fader : CloseableWindowComponent
    {
        void fadeOut()
        {
            targetAlpha = 0.0f;
            stepsRemaining = fadeSteps;
            alphaStep = -alpha / (float) fadeSteps;
        }
    } fader;
    fader.setVisible (true);
    fader.fadeOut();
    // From alpha 1 the fade takes ten steps of 0.1. After nine the window is still visible at
    // about 0.1; the tolerance absorbs the rounding of repeated float additions.
    for (int i = 0; i < 9; ++i)
        fader.timerCallback();
    EXPECT_TRUE (fader.isVisible());
    EXPECT_NEAR (fader.getFadeAlpha(), 0.1f, 1.0e-5f);
    fader.timerCallback();
    EXPECT_FALSE (fader.isVisible());
    // Alpha is restored once the window is hidden; otherwise the next show would be fully
    // transparent.
    EXPECT_EQ (fader.getFadeAlpha(), 1.0f);
}
} // namespace
