/*
 * Checks a popup with a row of buttons and a backdrop behind it: where its parts are placed, how a
 * style reaches them, and which input it reports or closes on. Layout tests show the popup on a
 * plain sized component and read the bounds back, without a window. Event tests share a fixture
 * with a window and a recorder for the two callbacks. A button is reported by its place in the
 * list, while its kind, the second argument of makeButton, decides its side and width. The
 * backdrop is painted straight into an image.
 */
#include <qv_gui/qv_gui.h>

#include <support/GuiTestWindow.h>

#include <gtest/gtest.h>

namespace
{
using qv_gui::ButtonPopup;
using qv_gui::ButtonPopupStyle;

// Records what a popup reports, in order. The callbacks hold this object's address, so it must not
// move or go away while the popup may still call them.
struct Answers
{
    std::vector<std::pair<int, bool>> clicks;
    int closes = 0;

    void listenTo (ButtonPopup& popup)
    {
        popup.onButtonClicked = [this] (int index, bool dontShow) { clicks.emplace_back (index, dontShow); };
        popup.onClose = [this] { ++closes; };
    }
};

TEST (ButtonPopupLayout, widthFollowsTheStyleTheButtonRowAndTheParent)
{
    struct Case
    {
        const char* name;
        int parentWidth;
        int buttonCount;
        int expectedWidth;   // 0: the width the buttons need
    };
    // The width is the parent's less 16 on each side, at most 420 and at least 240: 300 gives 268,
    // while 200 would give 168 and is raised to 240. A button row that needs more than 420
    // overrides the style's width.
    const Case cases[] = {
        { "wide parent, one button: the style width", 1000, 1, 420 },
        { "300 wide: 16 pixels each side", 300, 1, 268 },
        { "200 wide: never below 240", 200, 1, 240 },
        { "a row wider than the style: the row", 1000, 6, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Component parent;
        parent.setSize (c.parentWidth, 600);
        ButtonPopup popup;
        ButtonPopup::ButtonList list;
        for (int i = 0; i < c.buttonCount; ++i)
            list.push_back (ButtonPopup::makeButton ("Download " + juce::String (i), 0));
        popup.addButtons (list);
        // addButtons() takes the buttons over and leaves the caller's list empty.
        EXPECT_TRUE (list.empty());
        popup.showOn (&parent);

        int expected = c.expectedWidth;
        if (expected == 0)
        {
            // Six buttons have five gaps of 8 between them. The toggle is visible by default and
            // adds its own width and 16 more, and the panel has 24 pixels of padding on each side.
            int row = 0;
            for (auto& b : popup.getButtons())
                row += b->getWidth();
            row += 5 * 8 + 16 + popup.getShowAgainToggle().getWidth();
            expected = 2 * 24 + row;
            EXPECT_GT (expected, 420);
        }
        EXPECT_EQ (popup.getWidth(), expected);
        // A popup wider than its parent stays centred: 240 in 200 gives x = -20.
        EXPECT_EQ (popup.getX(), (c.parentWidth - expected) / 2);
        EXPECT_EQ (popup.getY(), (600 - popup.getHeight()) / 2);
        EXPECT_EQ (popup.getBackdrop().getBounds(), parent.getLocalBounds());
    }
}

TEST (ButtonPopupLayout, quietButtonsStandLeftAfterTheToggleAndTheOthersRightInListOrder)
{
    juce::Component parent;
    parent.setSize (1000, 600);
    for (bool toggle : { false, true })
    {
        SCOPED_TRACE (toggle);
        ButtonPopup popup;
        popup.setShowAgainToggleVisible (toggle);
        auto cancel = ButtonPopup::makeButton ("Cancel", 1);
        auto dontSave = ButtonPopup::makeButton ("Don't Save", 2);
        auto save = ButtonPopup::makeButton ("Save", 0);
        // The kinds are 1, 2 and 0. Kind 2 leaves the list order and moves to the left, while the
        // other two keep their order and end at the right padding.
        popup.addButtons ({ cancel, dontSave, save });
        popup.showOn (&parent);

        const int left = toggle ? popup.getShowAgainToggle().getRight() + 8 : 24;
        EXPECT_EQ (dontSave->getX(), left);
        EXPECT_EQ (save->getRight(), popup.getWidth() - 24);
        EXPECT_EQ (cancel->getRight(), save->getX() - 8);
        EXPECT_EQ (cancel->getY(), dontSave->getY());
        EXPECT_EQ (save->getHeight(), 32);
        EXPECT_EQ (cancel->getWidth(), 84) << "kinds 0 and 1 keep the minimum width";
        EXPECT_LT (dontSave->getWidth(), 84) << "kind 2 is as wide as its text";
        EXPECT_EQ (save->getBottom() + 20, popup.getHeight());
    }
}

TEST (ButtonPopupLayout, inANarrowWindowTheToggleTakesARowOfItsOwnAtFullWidth)
{
    juce::Component parent;
    // The panel is 320 - 32 = 288 wide, which leaves 240 inside its padding. The two buttons take
    // at least 2 * 84 + 8 = 176 of that, too much for the toggle's label to fit beside them.
    parent.setSize (320, 360);
    ButtonPopup popup;
    popup.setShowAgainToggleVisible (true);
    auto later = ButtonPopup::makeButton ("Later", 1);
    auto download = ButtonPopup::makeButton ("Download", 0);
    popup.addButtons ({ later, download });
    popup.showOn (&parent);

    const auto& toggle = popup.getShowAgainToggle();
    const auto& font = popup.getStyle().toggleFont;
    EXPECT_GE (toggle.getWidth(), 34 + font.getStringWidth ("Don't show again")) << "the label fits whole";
    EXPECT_LE (toggle.getBottom(), later->getY()) << "above the buttons, not beside them";
    EXPECT_EQ (download->getBottom() + 20, popup.getHeight()) << "the panel grew by the extra row";
    EXPECT_LE (popup.getWidth(), 320 - 32);

    // With room to spare it stays in the button row.
    parent.setSize (1000, 600);
    // Showing the popup again lays it out afresh for the parent's new size.
    popup.showOn (&parent);
    EXPECT_EQ (toggle.getY(), later->getY());
}

TEST (ButtonPopupLayout, blankLinesAreOneBlockWithoutParagraphSpacingAndDroppedWithIt)
{
    juce::Component parent;
    parent.setSize (800, 600);
    // With the blank lines this is six lines of text, but only three paragraphs.
    const juce::String text = "First line\n\nSecond line\n\n\nThird line";

    ButtonPopup block;
    block.setMessage (text);
    block.showOn (&parent);

    ButtonPopup spaced;
    auto style = qv_gui::getDefaultButtonPopupStyle();
    style.paragraphSpacing = 6.0f;
    spaced.setStyle (style);
    spaced.setMessage (text);
    spaced.showOn (&parent);

    // A popup with a single line supplies the line height, so the checks do not depend on the
    // font's metrics.
    ButtonPopup oneLine;
    oneLine.setMessage ("First line");
    oneLine.showOn (&parent);

    const int lineHeight = oneLine.getLayoutAreas().message.getHeight();
    const int blockHeight = block.getLayoutAreas().message.getHeight();
    const int spacedHeight = spaced.getLayoutAreas().message.getHeight();
    // The margin of 6 allows one pixel of rounding for each line.
    EXPECT_GE (blockHeight, 6 * lineHeight - 6) << "six lines, the blank ones included";
    EXPECT_NEAR (spacedHeight, 3 * lineHeight + 2 * 6, 2) << "three paragraphs, 6 pixels apart";
}

TEST (ButtonPopupLayout, iconNoteLinkAndCloseCrossTakeTheirPlaces)
{
    juce::Component parent;
    parent.setSize (800, 600);
    ButtonPopup popup;
    popup.setHeading ("Heading");
    popup.setIcon (99, juce::Colours::red);
    popup.showOn (&parent);
    EXPECT_TRUE (popup.getLayoutAreas().iconBox.isEmpty()) << "an unknown icon kind shows no icon";
    EXPECT_EQ (popup.getLayoutAreas().heading.getX(), 24);

    // Once the popup is shown, a setter lays it out again at once, so the areas can be read
    // directly afterwards. The heading moves by the icon's 32 pixels and a gap of 12.
    popup.setIcon (qv_gui::popupDownloadIcon, juce::Colours::red);
    EXPECT_EQ (popup.getLayoutAreas().iconBox, juce::Rectangle<int> (24, 22, 32, 32));
    EXPECT_EQ (popup.getLayoutAreas().heading.getX(), 24 + 44);

    // A note shorter than 15 pixels gets a 35-pixel box; a long note its height plus 20.
    auto style = qv_gui::getDefaultButtonPopupStyle();
    // At 8 pixels the font keeps a one-line note below 15, which is the case that gets the fixed
    // box height.
    style.noteFont = style.noteEmphasisFont = qv_laf::getFont (10, 400, 8.0f, false, 0.0f);
    popup.setStyle (style);
    popup.setNote ("Short", {});
    EXPECT_EQ (popup.getLayoutAreas().noteBox.getHeight(), 35);
    popup.setNote (juce::String::repeatedString ("A long note that wraps. ", 20), "wraps");
    const auto areas = popup.getLayoutAreas();
    EXPECT_EQ (areas.noteBox.getHeight(), areas.noteText.getHeight() + 20);
    EXPECT_EQ (areas.noteIcon, juce::Rectangle<int> (24 + 12, areas.noteBox.getY() + 12, 15, 15));

    popup.setCloseable (true);
    EXPECT_TRUE (popup.getCloseButton().isVisible());
    EXPECT_EQ (popup.getCloseButton().getBounds(), juce::Rectangle<int> (popup.getWidth() - 14 - 26, 14, 26, 26));
    EXPECT_EQ (popup.getCloseButton().getTitle(), "Close");

    auto link = std::make_shared<juce::HyperlinkButton> ("More", juce::URL ("https://quorvane.invalid"));
    popup.setContent (link);
    EXPECT_EQ (link->getParentComponent(), &popup);
    EXPECT_EQ (link->getX(), 24);
    EXPECT_EQ (link->getHeight(), 20);
    // These areas were read before the link was added, so the comparison is with the note's
    // earlier place, which the link now takes.
    EXPECT_LT (link->getY(), areas.noteBox.getY() + 40) << "the link comes before the note";
}

TEST (ButtonPopupLayout, setStyleUndoesPerPopupOverridesAndReachesTheButtons)
{
    ButtonPopup popup;
    auto button = ButtonPopup::makeButton ("OK", 0);
    popup.addButtons ({ button });
    // This overrides the style's button size for one popup, and lasts only until the next
    // setStyle().
    popup.setButtonAreaSize (120, 40);
    EXPECT_EQ (popup.getMinButtonWidth(), 120);

    auto style = qv_gui::getDefaultButtonPopupStyle();
    style.minButtonWidth = 90;
    style.buttonHeight = 30;
    popup.setStyle (style);
    EXPECT_EQ (popup.getMinButtonWidth(), 90);
    EXPECT_EQ (popup.getButtonHeight(), 30);
    // The addresses are compared because the buttons refer to the popup's own style object; equal
    // copies would not be enough.
    EXPECT_EQ (&button->getStyle(), &popup.getStyle()) << "the buttons share the popup's style";
    // Minimum widths of 0 and 1 are both below the natural width, so the two results must be the
    // same.
    EXPECT_EQ (button->getPreferredWidth (0), button->getPreferredWidth (1)) << "natural width when the minimum is smaller";
    EXPECT_EQ (button->getPreferredWidth (500), 500);

    // A bare struct is not the default style: here kind 2 uses the minimum width, whereas the
    // popups above size it to its text.
    const ButtonPopupStyle fresh;
    EXPECT_TRUE (fresh.panelColour.isTransparent());
    EXPECT_EQ (fresh.width, 420);
    EXPECT_EQ (fresh.buttonStyles[2].padding, 16);
    EXPECT_TRUE (fresh.buttonStyles[2].useMinWidth);
}

// The window is declared after the screen and is therefore destroyed before the component it
// shows. SetUp() does not show the popup, so each test can set its style and buttons first.
class ButtonPopupEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        screen.setSize (800, 600);
        window = std::make_unique<qv_test::GuiTestWindow> (screen, 800, 600);
        answers.listenTo (popup);
    }

    juce::Component screen;
    std::unique_ptr<qv_test::GuiTestWindow> window;
    ButtonPopup popup;
    Answers answers;
};

TEST_F (ButtonPopupEvents, clickingAButtonReportsItsIndexAndTheToggleButNeverCloses)
{
    auto later = ButtonPopup::makeButton ("Later", 1);
    auto download = ButtonPopup::makeButton ("Download", 0);
    popup.addButtons ({ later, download });
    popup.showOn (&screen);
    EXPECT_TRUE (popup.hasKeyboardFocus (true) || window->focus (popup));

    window->click (*download);
    window->click (popup.getShowAgainToggle());
    window->click (*later);

    // Three clicks give two reports: the toggle reports nothing itself, and its state travels with
    // the next button. Closing is left to whoever handles the click.
    ASSERT_EQ (answers.clicks.size(), 2u);
    EXPECT_EQ (answers.clicks[0], std::make_pair (1, false));
    EXPECT_EQ (answers.clicks[1], std::make_pair (0, true)) << "the switch flipped";
    EXPECT_TRUE (popup.isVisible());
    EXPECT_EQ (answers.closes, 0);
}

TEST_F (ButtonPopupEvents, escapeTheCrossAndTheBackdropCloseOnlyACloseablePopup)
{
    popup.addButtons ({ ButtonPopup::makeButton ("OK", 0) });
    popup.showOn (&screen);
    ASSERT_TRUE (window->focus (popup));

    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    EXPECT_FALSE (popup.keyPressed (escape)) << "not closeable: passed on";
    // The panel is 420 wide and centred in 800, so it starts at x = 190 and this corner belongs to
    // the backdrop alone.
    window->click (popup.getBackdrop(), { 5, 5 });
    EXPECT_TRUE (popup.isVisible());

    popup.setCloseable (true);
    // Only Escape without modifiers closes the popup.
    EXPECT_FALSE (popup.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (popup.isVisible());
    EXPECT_TRUE (window->pressKey (escape));
    EXPECT_FALSE (popup.isVisible());
    EXPECT_FALSE (popup.getBackdrop().isVisible());
    EXPECT_EQ (popup.getParentComponent(), &screen) << "hidden, still a child until destroyed";
    EXPECT_EQ (answers.closes, 1);

    for (auto* route : { "cross", "backdrop" })
    {
        SCOPED_TRACE (route);
        // The hidden popup can be shown again, so each route starts from an open one. With the
        // Escape above that makes three closes.
        popup.showOn (&screen);
        if (juce::String (route) == "cross")
            window->click (popup.getCloseButton());
        else
            window->click (popup.getBackdrop(), { 5, 5 });
        EXPECT_FALSE (popup.isVisible());
    }
    EXPECT_EQ (answers.closes, 3);
}

TEST_F (ButtonPopupEvents, theToggleAsALinkAnswersThroughTheFirstButtonThatIsNotTheMainAction)
{
    auto style = qv_gui::getDefaultButtonPopupStyle();
    style.toggleMode = ButtonPopupStyle::toggleAsLink;
    popup.setStyle (style);
    popup.addButtons ({ ButtonPopup::makeButton ("Download", 0), ButtonPopup::makeButton ("Later", 1) });
    popup.showOn (&screen);

    window->click (popup.getShowAgainToggle());
    // The link acts as if the button at index 1 had been clicked with the toggle on, because index
    // 0 is kind 0, the main action.
    ASSERT_EQ (answers.clicks.size(), 1u);
    EXPECT_EQ (answers.clicks[0], std::make_pair (1, true));
    EXPECT_FALSE (popup.getShowAgainToggle().getToggleState()) << "a link does not stay switched on";

    // No button is left to answer through, so the link reports no click and closes the popup
    // instead, although it was never made closeable.
    popup.setButtons ({ ButtonPopup::makeButton ("Download", 0) });
    window->click (popup.getShowAgainToggle());
    EXPECT_EQ (answers.clicks.size(), 1u);
    EXPECT_EQ (answers.closes, 1) << "with only main actions the link closes the popup";
}

TEST_F (ButtonPopupEvents, aNonModalPopupLeavesTheScreenClickableAndAParentWithoutAreaIsPlacedLater)
{
    juce::TextButton behind ("Behind");
    screen.addAndMakeVisible (behind);
    behind.setBounds (0, 0, 60, 30);
    int behindClicks = 0;
    behind.onClick = [&behindClicks] { ++behindClicks; };

    // A modal popup's backdrop covers the whole parent and would take the click meant for the
    // button behind it.
    popup.setModal (false);
    popup.showOn (&screen);
    window->click (behind);
    EXPECT_EQ (behindClicks, 1);

    juce::Component later;
    ButtonPopup waiting;
    // The parent has no size yet, so the popup stays without one until the parent's resize lays it
    // out: 500 - 32 is more than 420, so it gets the full style width.
    waiting.showOn (&later);
    EXPECT_EQ (waiting.getWidth(), 0);
    later.setSize (500, 400);
    EXPECT_EQ (waiting.getWidth(), 420);
}
} // namespace

namespace
{
TEST (ButtonPopupBackdrop, dimsTheParentCastsTheShadowsAndRedrawsThemForANewStyle)
{
    juce::Component parent;
    parent.setSize (800, 600);
    ButtonPopup popup;
    popup.showOn (&parent);

    // Calling paint() directly draws the backdrop alone, without the panel, and does not go
    // through its cached component image. The image starts out transparent, so alpha shows exactly
    // what was drawn.
    auto paintBackdrop = [&popup]
    {
        auto& backdrop = popup.getBackdrop();
        juce::Image image (juce::Image::ARGB, backdrop.getWidth(), backdrop.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        backdrop.paint (g);
        return image;
    };
    // The backdrop covers the parent from its origin, so the popup's bounds can be used as
    // coordinates in the backdrop's image.
    const juce::Point<int> belowPanel (popup.getBounds().getCentreX(), popup.getBottom() + 10);
    const auto dim = juce::Colour (0xA8080808);

    auto image = paintBackdrop();
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), dim.getAlpha());
    EXPECT_GT (image.getPixelAt (belowPanel.x, belowPanel.y).getAlpha(), dim.getAlpha()) << "the shadow darkens below the panel";
    EXPECT_NE (popup.getBackdrop().getCachedComponentImage(), nullptr);

    auto style = qv_gui::getDefaultButtonPopupStyle();
    // With both shadows transparent only the dimming is left, so the alpha below the panel must
    // fall back to exactly 0xA8. Anything higher would mean that the earlier shadow was still
    // being drawn.
    style.outerShadow.colour = style.innerShadow.colour = juce::Colours::transparentBlack;
    popup.setStyle (style);
    image = paintBackdrop();
    EXPECT_EQ (image.getPixelAt (belowPanel.x, belowPanel.y).getAlpha(), dim.getAlpha()) << "no shadow left from the old style";

    popup.setModal (false);
    image = paintBackdrop();
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0) << "a popup that is not modal does not dim";
}
} // namespace
