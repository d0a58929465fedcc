/*
 * Checks the button types by their colours, painted pixels, animation steps and click handling.
 * Tests of appearance set a state and read pixels from a snapshot, which needs no window; tests of
 * hovering and real clicks put the button in a test window and move the mouse there. Fades and the
 * switch's knob are stepped by hand, so their positions can be compared with exact fractions. The
 * logo button is checked through its two callbacks, one supplying a text and one showing it, and
 * through the log file.
 */
#include <qv_gui/qv_gui.h>

#include <qv_util/logging/Logger.h>

#include <support/GuiTestWindow.h>
#include <support/TestEnvironment.h>

#include <gtest/gtest.h>

namespace
{
using namespace qv_gui;
using namespace qv_laf;

// Renders the button in its present state at scale 1, so image pixels match the button's own
// coordinates.
juce::Image paintOf (juce::Button& button)
{
    return button.createComponentSnapshot (button.getLocalBounds(), false, 1.0f);
}

TEST (TextButtons, factoriesGiveEachTypeItsColoursAndOutlinedButtonsTheirOutline)
{
    const auto font = getPresetFont (3);
    struct Case
    {
        int type;
        bool outlined;
        juce::Colour normalText, hoverText, outline0;
    };
    const auto accent = getColour (accent1);
    const auto red = getColour (errorStrong);
    // Type 2 is the one with a background, and its outline stays transparent even when outlined is
    // true. The other types have an outline colour only in their outlined form.
    const Case cases[] = {
        { 0, false, getColour (grey2), getColour (grey1), juce::Colours::transparentBlack },
        { 0, true, getColour (white), getColour (white), juce::Colour (0xFF616161) },
        { 1, false, accent.withAlpha (0.5f), accent.withAlpha (0.8f), juce::Colours::transparentBlack },
        { 1, true, accent, accent, accent.withAlpha (0.5f) },
        { 3, false, getColour (errorDark), red.withAlpha (0.8f), juce::Colours::transparentBlack },
        { 3, true, red, red, getColour (errorDark) },
        { 2, true, getColour (grey6), getColour (grey6), juce::Colours::transparentBlack },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + (c.outlined ? " outlined" : ""));
        auto button = makeTextButton (c.type, c.outlined, font);
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getTextStyles().normal.colour, c.normalText);
        EXPECT_EQ (button->getTextStyles().hover.colour, c.hoverText);
        EXPECT_EQ (button->getTextStyles().normal.font, font);
        EXPECT_EQ (button->findColour (TextButton::outlineColourId), c.outline0);
        EXPECT_TRUE (button->getClickingTogglesState());
        EXPECT_EQ (button->isBackgroundVisible(), c.type == 2);
    }
    // An unknown type gives no button at all, so callers have to check the result.
    EXPECT_EQ (makeTextButton (4, false, font), nullptr);
}

TEST (TextButtons, outlineFollowsTheStateAndCopyingCarriesTheWholeStyle)
{
    juce::Component screen;
    auto button = makeDimTextButton (true, getPresetFont (3));
    screen.addAndMakeVisible (*button);
    button->setBounds (20, 20, 100, 30);
    button->setButtonText ("Go");
    qv_test::GuiTestWindow window (screen, 200, 100);

    // The point lies in the middle of the top edge, clear of the text, so only the outline can
    // colour it. Each call paints again and so sees the state the mouse has just caused.
    auto outlinePixel = [&button] { return paintOf (*button).getPixelAt (50, 1); };
    EXPECT_EQ (outlinePixel(), juce::Colour (0xFF616161));
    window.moveMouse (*button, { 50, 15 });
    EXPECT_EQ (outlinePixel(), juce::Colour (0xFF989898));
    window.pressMouse (*button, { 50, 15 });
    EXPECT_EQ (outlinePixel(), juce::Colour (0xFFFFFFFF));
    window.releaseMouse (*button, { 50, 15 });
    EXPECT_TRUE (button->getToggleState()) << "clicking toggles";

    button->setOutlineThickness (0.0f);
    window.moveMouseAway();
    EXPECT_EQ (outlinePixel().getAlpha(), 0) << "thickness 0 draws no outline";

    TextButton copy;
    copy.copyStyleFrom (button.get());
    // Copying from null must leave the style alone: the checks that follow still expect what the
    // first copy brought.
    copy.copyStyleFrom (nullptr);
    EXPECT_EQ (copy.findColour (TextButton::outlineHoverColourId), juce::Colour (0xFF989898));
    EXPECT_FLOAT_EQ (copy.getOutlineThickness(), 0.0f);
    EXPECT_FALSE (copy.isBackgroundVisible());
    // The dim button had no background and the box button has one, so this second copy shows that
    // the background's visibility and colour are carried over too.
    auto box = makeAccentBoxButton (getPresetFont (3));
    copy.copyStyleFrom (box.get());
    EXPECT_TRUE (copy.isBackgroundVisible());
    EXPECT_EQ (copy.getBackground().findColour (BackgroundComponent::backgroundColourId), getColour (accent1));
}

TEST (BoxToggle, theBoxKeepsItsSizeAndShowsTheToggleState)
{
    auto toggle = makeBoxToggleButton (0);
    toggle->setButtonText ("Loop");
    toggle->setSize (120, 40);
    EXPECT_EQ (toggle->findColour (BoxToggleButton::boxOnColourId), getColour (white));

    // Finds the first pixel that is not fully transparent on row 20, the middle of the 40-pixel
    // height. The box stands left of the text, so this is its left edge, and 8 pixels further is
    // the centre of its 16. Returns -1 when the row is empty.
    auto findBoxLeft = [] (const juce::Image& image)
    {
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, 20).getAlpha() > 0)
                return x;
        return -1;
    };
    const auto off = paintOf (*toggle);
    toggle->setToggleState (true, juce::dontSendNotification);
    const auto on = paintOf (*toggle);
    const int left = findBoxLeft (on);
    ASSERT_GE (left, 0);
    EXPECT_EQ (on.getPixelAt (left + 8, 20), getColour (white)) << "filled when on";
    EXPECT_LT (off.getPixelAt (left + 8, 20).getAlpha(), 40) << "empty when off";

    // Narrower than the box: the box stays 16 x 16, centred on the narrower slice.
    toggle->setButtonText ({});
    // Centred on 10 pixels, a 16-pixel box reaches from -3 to 13 and covers the whole row. The
    // toggle is still on from above, so the box is filled; a box shrunk to fit with a margin would
    // leave more than one pixel dark.
    toggle->setSize (10, 40);
    const auto narrow = paintOf (*toggle);
    int lit = 0;
    for (int x = 0; x < 10; ++x)
        lit += narrow.getPixelAt (x, 20).getAlpha() > 0;
    EXPECT_GE (lit, 9);
}

TEST (Switch, theKnobRampsInSixStepsAndANarrowSwitchTravelsLeft)
{
    auto toggle = makeSwitchToggleButton (juce::Colours::orange, false);
    toggle->setButtonText ("Gate");
    toggle->setSize (120, 30);
    EXPECT_EQ (toggle->getKnobAnimation().getStepsToTarget(), 6);
    EXPECT_EQ (toggle->findColour (1), juce::Colours::orange);
    // The off colour is a blend, grey under 40 percent orange, not a plain theme colour.
    EXPECT_EQ (toggle->findColour (0), getColour (grey2).overlaidWith (juce::Colours::orange.withAlpha (0.4f)));

    toggle->setToggleState (true, juce::sendNotification);
    std::vector<float> positions;
    // Two steps more than the ramp needs show that the knob stops at 1. Each step adds 1 / 6.
    for (int i = 0; i < 8; ++i)
    {
        toggle->getKnobAnimation().step();
        positions.push_back (toggle->getKnobPosition());
    }
    EXPECT_NEAR (positions[0], 1.0f / 6.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (positions[5], 1.0f);
    EXPECT_FLOAT_EQ (positions[7], 1.0f);

    // Text first: the switch sits at the right end of the text block, centred on the text.
    const auto layout = toggle->computeLayout();
    EXPECT_FLOAT_EQ (layout.switchArea.getX(), layout.textArea.getRight());
    EXPECT_FLOAT_EQ (layout.switchArea.getWidth(), 29.0f);
    EXPECT_NEAR (layout.switchArea.getCentreY(), layout.textArea.getCentreY(), 0.01f);
    // With the switch first, its offset counts from the button's left edge, not from the text.
    toggle->setSwitchFirst (true);
    toggle->setSwitchOffset (8);
    EXPECT_FLOAT_EQ (toggle->computeLayout().switchArea.getX(), 8.0f);

    // Width below height: the knob's travel is negative, so on moves it left of off.
    toggle->setSwitchStyle (0, 10.0f, 16.0f);
    // Averages the x of the pixels on the centre row that are exactly orange, which gives the
    // knob's centre, or -1 if there are none. The search goes 8 pixels beyond the switch on both
    // sides, and x is clamped so that it stays inside the image.
    auto knobCentreX = [&toggle]
    {
        const auto image = paintOf (*toggle);
        const auto area = toggle->computeLayout().switchArea.toNearestInt();
        double sum = 0, weighted = 0;
        for (int x = area.getX() - 8; x < area.getRight() + 8; ++x)
        {
            const auto px = image.getPixelAt (juce::jlimit (0, image.getWidth() - 1, x), area.getCentreY());
            if (px == juce::Colours::orange)
            {
                sum += 1;
                weighted += x;
            }
        }
        return sum > 0 ? weighted / sum : -1.0;
    };
    const double onX = knobCentreX();
    toggle->setToggleState (false, juce::sendNotification);
    // Eight steps are enough for the six-step way back, so the knob is at rest when measured.
    for (int i = 0; i < 8; ++i)
        toggle->getKnobAnimation().step();
    // The search matches pure orange only, so the off colour has to become orange before the
    // second measurement.
    toggle->setColour (0, juce::Colours::orange);
    EXPECT_LT (onX, knobCentreX());
}

TEST (RoundAndIconButtons, roundButtonsFillByStateAndIconButtonsOutlineOnlyOnABackdrop)
{
    RoundButton round;
    round.setSize (30, 30);
    round.setColour (RoundButton::fillOnColourId, juce::Colours::red);
    round.setColour (RoundButton::fillOffColourId, juce::Colours::blue);
    // The sampled point is the top of the circle, in the middle column of the 30 pixels.
    EXPECT_EQ (paintOf (round).getPixelAt (15, 0).getBlue(), 255);
    round.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (paintOf (round).getPixelAt (15, 0).getRed(), 255);

    auto plain = createIconButton (xIcon, 2, juce::Colours::white, juce::Colours::white, juce::Colours::white, false);
    EXPECT_EQ (plain->getWidth(), 20) << "sized to its image";
    EXPECT_EQ (plain->getBackground(), nullptr);
    // The outline is drawn by the backdrop. This button has none, so setting red outline colours
    // must leave its edge unpainted.
    plain->setOutlineColours (juce::Colours::red, juce::Colours::red, juce::Colours::red);
    const auto noOutline = paintOf (*plain);
    EXPECT_NE (noOutline.getPixelAt (1, 10), juce::Colours::red);

    auto resized = createIconButton (xIcon, 4, juce::Colours::white, juce::Colours::white, juce::Colours::white, true, 24,
                                     juce::Colours::green);
    EXPECT_EQ (resized->getWidth(), 24);
    ASSERT_NE (resized->getBackground(), nullptr);
    EXPECT_EQ (resized->getBackground()->findColour (BackgroundComponent::outlineColourId), juce::Colours::green);

    auto themed = createThemedIconButton (1, helpIcon, 2, true);
    ASSERT_NE (themed->getBackground(), nullptr);
    themed->setToggleState (true, juce::dontSendNotification);
    const auto on = paintOf (*themed);
    // The outline may be partly transparent, so its colour is compared as if opaque and its alpha
    // is checked separately. The tolerance of 4 takes up rounding, because the image stores
    // colours multiplied by their alpha in 8 bits.
    const auto outline = on.getPixelAt (10, 1).withAlpha (1.0f);
    const auto accent = getColour (accent1);
    EXPECT_NEAR (outline.getRed(), accent.getRed(), 4) << "the on outline in the accent";
    EXPECT_NEAR (outline.getGreen(), accent.getGreen(), 4);
    EXPECT_NEAR (outline.getBlue(), accent.getBlue(), 4);
    EXPECT_GT (on.getPixelAt (10, 1).getAlpha(), 100);
}

TEST (LogoButton, moreThanFifteenClicksWithinTheWindowShowTheDiagnosticsOnce)
{
    juce::Component screen;
    LogoButton logo;
    screen.addAndMakeVisible (logo);
    logo.setBounds (10, 10, 60, 30);
    qv_test::GuiTestWindow window (screen, 100, 60);

    std::vector<juce::String> shown;
    logo.diagnosticsProvider = [] { return juce::String ("device 1234-abcd"); };
    logo.showDiagnostics = [&shown] (const juce::String& text) { shown.push_back (text); };

    // The limit is more than 15: fifteen clicks show nothing, and the sixteenth shows the text and
    // sets the count back to 0.
    for (int i = 0; i < 15; ++i)
        window.click (logo);
    EXPECT_TRUE (shown.empty());
    window.click (logo);
    EXPECT_EQ (shown, std::vector<juce::String> { "device 1234-abcd" });
    EXPECT_EQ (logo.getClickCount(), 0);
    window.click (logo);
    EXPECT_EQ (logo.getClickCount(), 1) << "the 17th click starts a new count";

    logo.endCountingWindow();
    EXPECT_EQ (logo.getClickCount(), 0) << "the window's end forgets the count";

    // The limit is reached again, this time with nothing to show. The count must still go back to
    // 0, or later clicks would go on from 16.
    logo.diagnosticsProvider = [] { return juce::String(); };
    for (int i = 0; i < 16; ++i)
        window.click (logo);
    EXPECT_EQ (shown.size(), 1u) << "an empty text shows nothing";
    EXPECT_EQ (logo.getClickCount(), 0);

    // Clicks that do not come from the mouse over the button do not count.
    window.moveMouseAway();
    logo.triggerClick();
    window.moveMouseAway();
    // triggerClick() delivers its click through the message queue. Without running the loop the
    // count would be 0 simply because the click had not arrived.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (logo.getClickCount(), 0);
}

TEST (LogoButton, theDiagnosticsTextNeverReachesTheLog)
{
    // The level is in place before the logger is created, so that the most detailed messages are
    // covered as well.
    const qv_test::ScopedEnvironment level ("QV_LOG_LEVEL", "TRACE");
    const auto logger = qv_util::Logger::create ("qv_gui_tests");
    const juce::String secret ("device-4f1c9a7e2b");
    juce::Component screen;
    LogoButton logo;
    screen.addAndMakeVisible (logo);
    logo.setBounds (0, 0, 60, 30);
    qv_test::GuiTestWindow window (screen, 100, 60);
    logo.diagnosticsProvider = [&secret] { return secret; };
    logo.showDiagnostics = [] (const juce::String&) {};
    // Sixteen clicks are needed to make the button ask for the text and show it; with fewer, the
    // log could not contain it in any case.
    for (int i = 0; i < 16; ++i)
        window.click (logo);
    qv_util::flushLog();
    const auto log = qv_util::readLatestLogFile();
    // An empty log would pass the next check without proving anything.
    EXPECT_TRUE (log.isNotEmpty()) << "the log is written";
    EXPECT_FALSE (log.contains (secret));
}

TEST (SmoothOutline, hoverFadesInTenStepsAndReversesFromWhereItIs)
{
    juce::Component screen;
    UndoButton undo;
    screen.addAndMakeVisible (undo);
    undo.setBounds (10, 10, 36, 36);
    qv_test::GuiTestWindow window (screen, 100, 60);
    EXPECT_TRUE (undo.getIcon().isValid());
    EXPECT_EQ (undo.getIcon().getWidth(), 20);

    // The fade's own timer may already have taken a step or two while the window handled
    // the pointer's events; the steps taken here count from wherever it is.
    window.moveMouse (undo, { 18, 18 });
    EXPECT_TRUE (undo.isFading());
    const float entered = undo.getHoverAmount();
    // Four steps of 0.1 follow, so starting at 0.5 or less keeps the amount below 1, where it
    // would stop growing and the sum would not hold.
    ASSERT_LE (entered, 0.5f);
    for (int i = 0; i < 4; ++i)
        undo.stepFade();
    const float faded = undo.getHoverAmount();
    EXPECT_NEAR (faded, entered + 0.4f, 1.0e-4f);
    EXPECT_NEAR (undo.getOutlineColour().getFloatAlpha(), faded, 0.01f);

    window.moveMouseAway();
    const float left = undo.getHoverAmount();
    undo.stepFade();
    EXPECT_LT (undo.getHoverAmount(), left) << "back from where it was";
    // Ten steps of 0.1 reach 0 from any amount, and steps left over must not take it below 0.
    for (int i = 0; i < 10; ++i)
        undo.stepFade();
    EXPECT_EQ (undo.getHoverAmount(), 0.0f);
    EXPECT_FALSE (undo.isFading()) << "the timer runs only while fading";
}

TEST (SmoothComponentMouseOver, watchesLiveComponentsAndFollowsTheMouse)
{
    juce::Component screen, a, b;
    screen.addAndMakeVisible (a);
    screen.addAndMakeVisible (b);
    a.setBounds (0, 0, 50, 50);
    b.setBounds (60, 0, 50, 50);
    qv_test::GuiTestWindow window (screen, 120, 60);

    SmoothComponentMouseOver over (30);
    // The null entry is skipped, so two components are watched.
    over.setComponents ({ &a, nullptr, &b });
    EXPECT_EQ (over.getNumWatched(), 2);

    // The mouse is over the second component only, and that alone must take the value to 1.
    window.moveMouse (b, { 10, 10 });
    for (int i = 0; i < 15; ++i)
        over.update();
    EXPECT_FLOAT_EQ (over.getValue(), 1.0f);   // 15 steps: half a second at 30 Hz
    window.moveMouseAway();
    over.update();
    EXPECT_LT (over.getValue(), 1.0f);
}

TEST (DropdownButton, chevronColourFollowsTheState)
{
    DropdownButton dropdown;
    dropdown.setSize (40, 20);
    EXPECT_EQ (dropdown.getName(), "dropdown");
    // The point is in the middle column below the centre, where the two strokes of the chevron
    // meet.
    auto tip = [&dropdown] { return paintOf (dropdown).getPixelAt (20, 14); };
    EXPECT_EQ (tip(), getColour (grey2));
    dropdown.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (tip(), getColour (white));
}
} // namespace
