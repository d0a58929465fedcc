/*
 * Exercises QuorvaneLookAndFeel mostly by calling its overrides directly, with blank images or
 * plain components, and reading back pixels, bounds, fonts and colours. Two tests need more
 * surroundings: the typeface test installs the look-and-feel as JUCE's default, and the outline
 * test opens a window so that an editor can take keyboard focus. Pixel positions in the checks
 * follow from the insets, paddings and sizes passed to the drawing calls.
 */
#include <qv_laf/qv_laf.h>

#include <support/GuiTestWindow.h>

#include <gtest/gtest.h>

namespace
{
using namespace qv_laf;

// Cleared to transparent, so a pixel with alpha above 0 is one that the call under test has drawn.
juce::Image blank (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

// Counts faint pixels as well as solid ones, so a blurred or half-covered line end would raise the
// count.
int litPixelsInRow (const juce::Image& image, int y)
{
    int count = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return count;
}

// The topmost row with anything drawn, or -1 for an untouched image.
int litRow (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (litPixelsInRow (image, y) > 0)
            return y;
    return -1;
}

TEST (QuorvaneLookAndFeel, constructorStoresThePaletteJuceColoursAndNotoSansAsDefault)
{
    QuorvaneLookAndFeel laf;
    EXPECT_EQ (laf.getMaxTooltipWidth(), 350);
    EXPECT_EQ (laf.getTooltipPadding(), 16);
    // The highlighted menu background equals the plain one, grey5, so with these colours a
    // highlighted item stands out by its text alone: white instead of grey2.
    const std::pair<int, juce::Colour> colours[] = {
        { juce::Slider::thumbColourId, getColour (white) },
        { juce::PopupMenu::backgroundColourId, getColour (grey5) },
        { juce::PopupMenu::highlightedBackgroundColourId, getColour (grey5) },
        { juce::PopupMenu::highlightedTextColourId, getColour (white) },
        { juce::PopupMenu::textColourId, getColour (grey2) },
        { juce::ScrollBar::thumbColourId, getColour (grey4) },
        { juce::ComboBox::textColourId, juce::Colours::transparentBlack },
        { juce::BubbleComponent::backgroundColourId, getColour (grey5) },
    };
    for (auto [id, colour] : colours)
        EXPECT_EQ (laf.findColour (id), colour) << std::hex << id;

    EXPECT_EQ (laf.getPopupMenuFont(), getPresetFont (2));
    EXPECT_EQ (laf.getTooltipFont(), getPresetFont (2));
    juce::Slider slider;
    EXPECT_EQ (laf.getSliderPopupFont (slider), getPresetFont (2));
    EXPECT_EQ (laf.getSliderPopupPlacement (slider), juce::BubbleComponent::above | juce::BubbleComponent::below);
    EXPECT_FALSE (laf.shouldPopupMenuScaleWithTargetComponent ({}));
    // Compares addresses: both calls must answer the same instance.
    EXPECT_EQ (&QuorvaneLookAndFeel::getDefault(), &QuorvaneLookAndFeel::getDefault());
}

TEST (QuorvaneLookAndFeel, fontsWithoutTypefaceAreDrawnInNotoSansByTheirStyleFlagsAlone)
{
    QuorvaneLookAndFeel laf;
    // A font with no typeface of its own asks the default look-and-feel for one, so laf has to be
    // the default for getTypefacePtr to reach it.
    juce::LookAndFeel::setDefaultLookAndFeel (&laf);
    // Resolved typefaces are cached by name and style; an entry left by an earlier test would be
    // answered without asking laf.
    juce::Typeface::clearTypefaceCache();

    struct Case
    {
        int flags;
        int typeface;
    };
    const Case cases[] = { { juce::Font::bold | juce::Font::italic, notoSansBoldItalic },
                           { juce::Font::bold, notoSansBold },
                           { juce::Font::italic, notoSansItalic },
                           { juce::Font::plain, notoSansRegular } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.flags);
        // The family name is meant to have no effect; only the bold and italic flags choose among
        // the four faces.
        EXPECT_EQ (juce::Font ("Some Other Family", 14.0f, c.flags).getTypefacePtr(), getTypeface (c.typeface));
        EXPECT_EQ (laf.getTypefaceForFont (juce::Font (14.0f, c.flags)), getTypeface (c.typeface));
    }

    // Puts JUCE's own default back before laf is destroyed, and clears the cache so that later
    // tests do not receive typefaces resolved through laf. The checks above are EXPECT, which does
    // not return early, so a failure still reaches these lines.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}

TEST (QuorvaneLookAndFeel, separatorsAreInsetBy21OnEachSideAndVanishInNarrowMenus)
{
    QuorvaneLookAndFeel laf;
    // The expected length is the width less 2 * 21: 300 gives 258 and 50 gives 8. At 42 nothing is
    // left, and at 41 the result would be negative, so both must draw nothing.
    for (auto [width, expected] : { std::pair { 300, 258 }, std::pair { 41, 0 }, std::pair { 42, 0 }, std::pair { 50, 8 } })
    {
        SCOPED_TRACE (width);
        auto image = blank (width, 9);
        {
            juce::Graphics g (image);
            laf.drawPopupMenuItem (g, { 0, 0, width, 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        }
        const int row = litRow (image);
        if (expected == 0)
        {
            EXPECT_EQ (row, -1);
            continue;
        }
        // Row 4 is the middle of a menu row 9 pixels high.
        EXPECT_EQ (row, 4);
        EXPECT_EQ (litPixelsInRow (image, row), expected);
        // The first pixel of the line is as strong as its middle, so the line starts on a whole
        // pixel. Together with the empty pixel 20 and the count of 258, this fixes both insets for
        // a width of 300: the line covers x 21 to 278.
        EXPECT_EQ (image.getPixelAt (21, row).getAlpha(), image.getPixelAt (width / 2, row).getAlpha());
        EXPECT_EQ (image.getPixelAt (20, row).getAlpha(), 0);
    }
}

TEST (QuorvaneLookAndFeel, menuItemsHighlightByTextColourDimWhenInactiveAndShowTicksAndArrows)
{
    QuorvaneLookAndFeel laf;
    // The stock highlight colour is the same as the menu background, so a distinct one is set to
    // make the highlight fill recognisable.
    laf.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colours::darkred);

    auto draw = [&laf] (bool active, bool highlighted, bool ticked, bool submenu)
    {
        auto image = blank (200, 26);
        juce::Graphics g (image);
        laf.drawPopupMenuItem (g, { 0, 0, 200, 26 }, false, active, highlighted, ticked, submenu, "Item", {}, nullptr, nullptr);
        return image;
    };

    // Pixel (2, 2) is near the corner, away from text, tick and arrow, so it shows the background
    // fill alone.
    EXPECT_EQ (draw (true, true, false, false).getPixelAt (2, 2), juce::Colours::darkred);
    EXPECT_EQ (draw (true, false, false, false).getPixelAt (2, 2).getAlpha(), 0);
    EXPECT_EQ (draw (false, true, false, false).getPixelAt (2, 2).getAlpha(), 0) << "inactive items are never highlighted";

    // The tick is a dot centred in the icon square at the left; the arrow sits at the right.
    const auto ticked = draw (true, false, true, false);
    // Row 13 is half the item height of 26. The same pixel must be empty in the unticked item
    // below, so the alpha comes from the tick.
    EXPECT_GT (ticked.getPixelAt (6 + 10, 13).getAlpha(), 100);
    const auto plain = draw (true, false, false, false);
    EXPECT_EQ (plain.getPixelAt (6 + 10, 13).getAlpha(), 0);
    const auto withArrow = draw (true, false, false, true);
    // Counts drawn pixels in the last 20 columns instead of probing one point, so the exact shape
    // of the arrow does not matter. The plain item must have none there, which rules out the text
    // as their source.
    int arrowPixels = 0, plainPixels = 0;
    for (int x = 180; x < 200; ++x)
        for (int y = 0; y < 26; ++y)
        {
            arrowPixels += withArrow.getPixelAt (x, y).getAlpha() > 0;
            plainPixels += plain.getPixelAt (x, y).getAlpha() > 0;
        }
    EXPECT_GT (arrowPixels, 10);
    EXPECT_EQ (plainPixels, 0);
}

TEST (QuorvaneLookAndFeel, menuBarIsDarkWithALineAtTheBottom)
{
    QuorvaneLookAndFeel laf;
    juce::MenuBarComponent bar;
    auto image = blank (100, 24);
    {
        juce::Graphics g (image);
        laf.drawMenuBarBackground (g, 100, 24, false, bar);
    }
    EXPECT_EQ (image.getPixelAt (50, 10), getColour (grey6));
    // Row 23 is the last of the 24 rows, where the line must cover the background fill.
    EXPECT_EQ (image.getPixelAt (50, 23), getColour (grey4));
}

TEST (QuorvaneLookAndFeel, tooltipsAreCentredPaddedAndPlacedByTheOverridablePlacement)
{
    // Replaces the placement alone; the size still comes from the base class.
    struct TopLeftLaf : QuorvaneLookAndFeel
    {
        juce::Rectangle<int> placeTooltip (juce::Rectangle<int> tip, juce::Rectangle<int> area) override
        {
            return tip.withPosition (area.getPosition());
        }
    };

    QuorvaneLookAndFeel laf;
    // The origin away from zero shows that the parent's position is added, and the odd sizes show
    // the rounding: 801 / 2 gives 400 and 601 / 2 gives 300. The mouse position (0, 0) lies
    // outside this area and has no effect on the result.
    const juce::Rectangle<int> parent (100, 50, 801, 601);
    const auto tip = laf.getTooltipBounds ("Short tip", { 0, 0 }, parent);
    EXPECT_EQ (tip.getX(), 100 + 400 - tip.getWidth() / 2);
    EXPECT_EQ (tip.getY(), 50 + 300 - tip.getHeight() / 2);
    // 32 is the padding of 16 above and below, so a taller box proves that the text adds its own
    // height.
    EXPECT_GT (tip.getHeight(), 32);

    // A long text wraps to the maximum width, and the box never outgrows it plus padding.
    const juce::String longText = juce::String::repeatedString ("word ", 200);
    const auto wide = laf.getTooltipBounds (longText, {}, parent);
    // The limit applies to the text; the padding on both sides comes on top, so the box may reach
    // 350 + 32 = 382.
    EXPECT_LE (wide.getWidth(), 350 + 32);
    EXPECT_GT (wide.getHeight(), 4 * tip.getHeight());
    laf.setMaxTooltipWidth (120);
    // A new maximum takes effect on the next call: 120 + 32 = 152 at most.
    EXPECT_LE (laf.getTooltipBounds (longText, {}, parent).getWidth(), 120 + 32);

    TopLeftLaf moved;
    // getTooltipBounds must go through the virtual placeTooltip for this override to move the box
    // to the corner of the parent.
    EXPECT_EQ (moved.getTooltipBounds ("Short tip", {}, parent).getPosition(), parent.getPosition());

    auto image = blank (120, 50);
    {
        juce::Graphics g (image);
        laf.drawTooltip (g, "Tip", 120, 50);
    }
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corners";
    // The padding of 16 ends the text area at x 104, so this pixel shows the box fill with no
    // glyph over it.
    EXPECT_EQ (image.getPixelAt (110, 25), getColour (grey5));
}

TEST (QuorvaneLookAndFeel, textEditorOutlineUsesTheFocusColourOnlyForAFocusedEditableEditorOutsideAlerts)
{
    QuorvaneLookAndFeel laf;
    juce::Component holder;
    juce::TextEditor editor, other;
    holder.addAndMakeVisible (editor);
    holder.addAndMakeVisible (other);
    editor.setBounds (0, 0, 100, 30);
    other.setBounds (0, 40, 100, 30);
    // Two clearly different colours, so that one pixel tells which of them the outline used.
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::red);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::blue);
    // Declared after the components it shows, so it is destroyed before them.
    qv_test::GuiTestWindow window (holder, 120, 80);

    // Draws into a new image on every call, so each check sees the editor's state at that moment
    // and nothing from an earlier drawing.
    auto outlineAt = [&laf, &editor] (juce::Point<int> point)
    {
        auto image = blank (100, 30);
        juce::Graphics g (image);
        laf.drawTextEditorOutline (g, 100, 30, editor);
        return image.getPixelAt (point.x, point.y);
    };

    // Thickness 2: the outline runs 4 pixels inside the bounds.
    EXPECT_EQ (outlineAt ({ 50, 4 }), juce::Colours::red);
    // Without real keyboard focus the next checks would mean nothing, so the test stops here if
    // the window cannot give it.
    ASSERT_TRUE (window.focus (editor));
    EXPECT_EQ (outlineAt ({ 50, 4 }), juce::Colours::blue);
    editor.setReadOnly (true);
    // The editor was given focus above, so the return to red comes from its being read-only.
    EXPECT_EQ (outlineAt ({ 50, 4 }), juce::Colours::red);
    editor.setReadOnly (false);

    // The inset follows the thickness at twice its value: the default 2 puts the outline at row 4,
    // and 1 moves it to row 2 and leaves row 4 empty.
    editor.getProperties().set (QuorvaneLookAndFeel::editorOutlineThicknessProperty, 1.0);
    EXPECT_GT (outlineAt ({ 50, 2 }).getAlpha(), 100);
    EXPECT_EQ (outlineAt ({ 50, 4 }).getAlpha(), 0);
    // Back to the default thickness, because the check after this one reads row 4 again.
    editor.getProperties().remove (QuorvaneLookAndFeel::editorOutlineThicknessProperty);

    editor.setEnabled (false);
    EXPECT_EQ (outlineAt ({ 50, 4 }), juce::Colours::red) << "disabled editors keep their outline";

    juce::AlertWindow alert ("Title", "Message", juce::MessageBoxIconType::NoIcon);
    juce::TextEditor inAlert;
    alert.addAndMakeVisible (inAlert);
    inAlert.setColour (juce::TextEditor::outlineColourId, juce::Colours::red);
    inAlert.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::blue);
    auto image = blank (100, 30);
    {
        juce::Graphics g (image);
        laf.drawTextEditorOutline (g, 100, 30, inAlert);
    }
    EXPECT_EQ (image.getPixelAt (50, 4), juce::Colours::red);
}

TEST (QuorvaneLookAndFeel, menusOpenInTheTopLevelWindowOfTheirTarget)
{
    QuorvaneLookAndFeel laf;
    juce::Component top, middle, target;
    // addChildComponent leaves the children invisible, so finding the window must not depend on
    // visibility. With middle in between, answering the direct parent instead of the top of the
    // chain would fail.
    top.addChildComponent (middle);
    middle.addChildComponent (target);
    EXPECT_EQ (laf.getParentComponentForMenuOptions (juce::PopupMenu::Options().withTargetComponent (&target)), &top);
    // With no target there is no window to open in; a null parent lets JUCE show the menu as a
    // desktop window of its own.
    EXPECT_EQ (laf.getParentComponentForMenuOptions (juce::PopupMenu::Options()), nullptr);
}
} // namespace
