/*
 * Checks the two look-and-feel classes and the editor background by drawing into images and
 * reading pixels back, and by asking for sizes and positions directly. Menu items are painted on a
 * transparent image, so the alpha of a pixel tells how strongly text covers it and its colour
 * tells which palette role was used. Most state checks compare two renderings that differ in one
 * argument. The last test collects a menu, a tooltip and text fields on one sheet for viewing and
 * checks no pixels. Process-wide state, the default look and feel, is put back by the test that
 * changes it.
 */
#include <Brisquel/ui/theme/CustomLookAndFeel.h>
#include <Brisquel/ui/theme/LookAndFeel.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/tests/ImageChecks.h>

#include <gmock/gmock.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <support/NullAudioProcessor.h>

using bq2::theme::LookAndFeel;
using bq2::theme::Palette;
using bq_ui_test::samePixels;

namespace
{
// Draws one 28 pixel high item on a transparent image with no icon and no text colour of its own,
// so the colours come from the look and feel.
juce::Image menuItem (LookAndFeel& laf, int width, bool active, bool highlighted, bool ticked, bool subMenu,
                      const juce::String& text, const juce::String& shortcut)
{
    // An image needs at least one column, but the item itself is still given the width asked for.
    juce::Image image (juce::Image::ARGB, juce::jmax (width, 1), 28, true);
    juce::Graphics g (image);
    laf.drawPopupMenuItem (g, { 0, 0, width, 28 }, false, active, highlighted, ticked, subMenu, text, shortcut, nullptr,
                           nullptr);
    return image;
}

/** The brightest pixel: for text on a transparent image, the text colour at full coverage. */
juce::Colour brightest (const juce::Image& image, juce::Rectangle<int> area)
{
    // Starts fully transparent, so an area without paint returns alpha 0. The comparison is on
    // alpha, not on lightness, and the first of several equal pixels wins.
    juce::Colour best (0u);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() > best.getAlpha())
                best = c;
    return best;
}

/** Equal within the rounding of premultiplied pixels. */
::testing::AssertionResult nearColour (juce::Colour actual, juce::Colour expected)
{
    // Premultiplied storage loses a little colour precision at partial alpha, so each channel may
    // be off by 2. Alpha is compared too, which is why callers interested in the hue alone set it
    // to 1 first.
    const auto close = [] (int a, int b) { return std::abs (a - b) <= 2; };
    if (close (actual.getRed(), expected.getRed()) && close (actual.getGreen(), expected.getGreen())
        && close (actual.getBlue(), expected.getBlue()) && close (actual.getAlpha(), expected.getAlpha()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not " << expected.toDisplayString (true);
}

// JUCE keeps the constructor of AudioProcessorEditor protected, so an editor for the background
// test needs a subclass.
struct Editor : juce::AudioProcessorEditor
{
    explicit Editor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) {}
};
} // namespace

TEST (ThemeLookAndFeel, dressesJuceComponentsInThePalette)
{
    LookAndFeel laf;
    const std::pair<int, juce::Colour> colours[] = {
        { juce::PopupMenu::backgroundColourId, Palette::popover.withAlpha (0.99f) },
        { juce::PopupMenu::textColourId, Palette::textSecondary },
        { juce::PopupMenu::highlightedBackgroundColourId, Palette::raised },
        { juce::TextEditor::backgroundColourId, Palette::well },
        { juce::TextEditor::focusedOutlineColourId, Palette::focusRing },
        { juce::TextEditor::highlightColourId, Palette::text.withAlpha (0.25f) },
        { juce::CaretComponent::caretColourId, Palette::text },
        { juce::TooltipWindow::outlineColourId, Palette::lineStrong },
    };
    // JUCE writes its colour ids in hexadecimal, so the message shows a failing id in the form in
    // which it can be searched for.
    for (const auto& [id, colour] : colours)
        EXPECT_EQ (laf.findColour (id), colour) << juce::String::toHexString (id);

    EXPECT_EQ (laf.getPopupMenuBorderSize(), 6);
    // Comparing typeface pointers shows that the menu uses the very typeface the theme hands out,
    // not a similar one loaded separately. It says nothing about the font's height.
    EXPECT_EQ (laf.getPopupMenuFont().getTypefacePtr(), bq2::theme::font (12.0f, 400).getTypefacePtr());
    int w = 0, h = 0;
    // A separator ignores both its text and the standard height of 40 and takes a fixed 50 x 9.
    laf.getIdealPopupMenuItemSize ("", true, 40, w, h);
    EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (50, 9));
    laf.getIdealPopupMenuItemSize ("Copy to Folder", false, 40, w, h);
    EXPECT_EQ (h, 28) << "the standard height is ignored";
    // The text width is rounded up before the 48 pixels of margin are added, so a fractional width
    // cannot cost the last letter its room.
    EXPECT_EQ (w, static_cast<int> (std::ceil (bq2::theme::textWidth (laf.getPopupMenuFont(), "Copy to Folder"))) + 48);
}

TEST (ThemeLookAndFeel, popupMenuItemsFollowTheirStates)
{
    LookAndFeel laf;
    // Starts right of the tick column and ends well before the shortcut, so the pixels found here
    // belong to the label.
    const juce::Rectangle<int> textArea (24, 0, 60, 28);

    const auto plain = menuItem (laf, 200, true, false, false, false, "Record", {});
    // Thin letters may not cover any pixel completely, so the alpha is set to 1 before the colour
    // is compared.
    EXPECT_TRUE (nearColour (brightest (plain, textArea).withAlpha (1.0f), Palette::textSecondary));

    const auto ticked = menuItem (laf, 200, true, false, true, false, "Record", {});
    EXPECT_TRUE (nearColour (brightest (ticked, textArea).withAlpha (1.0f), Palette::text)) << "a ticked item reads as highlighted";
    // Row 14 is the middle of the 28 pixel item, and column 13 lies left of the label's area.
    EXPECT_TRUE (nearColour (ticked.getPixelAt (13, 14), Palette::accent)) << "the tick dot";

    // The shortcut is drawn near the right end of the 200 pixel item.
    const juce::Rectangle<int> keyArea (150, 0, 40, 28);
    const auto enabled = menuItem (laf, 200, true, false, false, false, "Record", "Ctrl+R");
    const auto disabled = menuItem (laf, 200, false, false, false, false, "Record", "Ctrl+R");
    // A disabled label is drawn at 35 percent: 0.35 * 255 is about 89, give or take 3.
    EXPECT_NEAR (brightest (disabled, textArea).getAlpha(), 0.35f * 255.0f, 3.0f);
    // Measured against the enabled shortcut's own peak rather than 255, since its letters may not
    // reach full coverage.
    EXPECT_NEAR (brightest (disabled, keyArea).getAlpha(), 0.35f * brightest (enabled, keyArea).getAlpha(), 3.0f)
        << "the shortcut fades too";
    EXPECT_TRUE (nearColour (brightest (enabled, keyArea).withAlpha (1.0f), Palette::textMuted));

    const auto highlighted = menuItem (laf, 200, true, true, false, false, "Record", {});
    // Column 100 is right of the short label and there is no shortcut, so the pixel shows the
    // background.
    EXPECT_TRUE (nearColour (highlighted.getPixelAt (100, 14), Palette::raised)) << "highlight behind the item";

    // Narrower than its margins: no tick or text columns, no text.
    EXPECT_EQ (brightest (menuItem (laf, 18, true, false, false, false, "Record", "Ctrl+R"), { 0, 0, 18, 28 }).getAlpha(), 0);

    // A submenu arrow leaves no room for the shortcut text.
    EXPECT_TRUE (samePixels (menuItem (laf, 200, true, false, false, true, "Export", "Ctrl+E"),
                             menuItem (laf, 200, true, false, false, true, "Export", {})));
    // The counterpart to the check above: without the arrow the shortcut does change the picture,
    // so the equality there is not just a shortcut that is missing everywhere.
    EXPECT_FALSE (samePixels (menuItem (laf, 200, true, false, false, false, "Export", "Ctrl+E"),
                              menuItem (laf, 200, true, false, false, false, "Export", {})));
}

TEST (ThemeLookAndFeel, tooltipsSitBelowTheMouseOrFlipAboveAndStayInTheirArea)
{
    LookAndFeel laf;
    const juce::Rectangle<int> screen (0, 0, 800, 600);
    const auto below = laf.getTooltipBounds ("Zoom in", { 300, 200 }, screen);
    // The tip starts 10 pixels left of the mouse and 16 below it: 300 - 10 = 290 and 200 + 16 =
    // 216.
    EXPECT_EQ (below.getPosition(), juce::Point<int> (290, 216));
    EXPECT_GT (below.getWidth(), 20);

    // Below the mouse the tip would begin at 590 + 16 = 606, past the bottom of the screen at 600.
    const auto above = laf.getTooltipBounds ("Zoom in", { 300, 590 }, screen);
    EXPECT_LT (above.getBottom(), 590) << "flipped above the mouse";
    EXPECT_EQ (above.getHeight(), below.getHeight());

    const auto left = laf.getTooltipBounds ("Zoom in", { 2, 100 }, screen);
    // 2 - 10 would be -8, so the tip is held at the left border.
    EXPECT_EQ (left.getX(), 0);

    // An area that does not start at the origin, so a position measured from 0 instead of from the
    // area shows up.
    const juce::Rectangle<int> narrow (100, 100, 60, 400);
    const auto cut = laf.getTooltipBounds ("A long tooltip text that wraps over several lines", { 110, 120 }, narrow);
    // A tip wider than its area is cut to the area's 60 pixels.
    EXPECT_EQ (cut.getWidth(), 60);
    EXPECT_EQ (cut.getX(), 100);
    const auto wrapped = laf.getTooltipBounds ("A long tooltip text that wraps over several lines of the layout", { 10, 10 }, screen);
    // The bound leaves 20 pixels around the 220 pixel text column.
    EXPECT_LE (wrapped.getWidth(), 240) << "the text wraps at 220 pixels";
    EXPECT_GT (wrapped.getHeight(), below.getHeight());
}

TEST (CustomLookAndFeel, isOneInstanceWithWideTooltipsAtTheTopOfTheirArea)
{
    auto& laf = CustomLookAndFeel::get();
    EXPECT_EQ (&laf, &CustomLookAndFeel::get());
    // A request for 100 leaves the width at 500. The change goes to the shared instance, so it
    // would otherwise be visible to whoever uses it next.
    laf.setMaxTooltipWidth (100);
    EXPECT_EQ (CustomLookAndFeel::get().getMaxTooltipWidth(), 500);
    // The tip is centred in its area and placed at the top: 100 + (200 - 40) / 2 = 180, y 50. Its
    // incoming position plays no part.
    EXPECT_EQ (laf.placeTooltip ({ 0, 0, 40, 20 }, { 100, 50, 200, 300 }), (juce::Rectangle<int> (180, 50, 40, 20)));
    EXPECT_FLOAT_EQ (laf.getTooltipFont().getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (laf.getPopupMenuFont().getHeight(), 12.0f);

    CustomLookAndFeel::setAsDefault();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &laf);
    // Hands the default back to JUCE, so tests that run later do not inherit this one.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (EditorBackground, aComponentDeepInTheEditorPaintsItsShareOfOneGradient)
{
    // Declared before the editor, which refers to it, so it is destroyed after the editor.
    qv_test::NullAudioProcessor processor;
    Editor editor (processor);
    editor.setSize (400, 200);
    juce::Component panel, inner;
    editor.addAndMakeVisible (panel);
    panel.setBounds (150, 40, 200, 120);
    panel.addAndMakeVisible (inner);
    // Nested two levels deep, so its origin in the editor is the sum of both offsets: 150 + 30 =
    // 180 and 40 + 20 = 60.
    inner.setBounds (30, 20, 80, 60);

    juce::Image whole (juce::Image::ARGB, 400, 200, true);
    {
        juce::Graphics g (whole);
        bq2::theme::paintEditorBackground (g, editor);
    }
    juce::Image part (juce::Image::ARGB, 80, 60, true);
    {
        juce::Graphics g (part);
        bq2::theme::paintEditorBackground (g, inner);
    }
    for (const auto& p : { juce::Point<int> (0, 0), juce::Point<int> (40, 30), juce::Point<int> (79, 59) })
    {
        const auto a = part.getPixelAt (p.x, p.y);
        // The same point seen from the editor. If the gradient were laid out over the inner
        // component instead, the corners would not match.
        const auto b = whole.getPixelAt (p.x + 180, p.y + 60);
        // One step of difference is allowed for rounding, because the two images are drawn with
        // different origins.
        EXPECT_NEAR (a.getRed(), b.getRed(), 1) << p.toString();
        EXPECT_NEAR (a.getGreen(), b.getGreen(), 1) << p.toString();
    }
    // Lighter at the glow on the left edge than at the right edge.
    EXPECT_GT (whole.getPixelAt (2, 100).getBrightness(), whole.getPixelAt (397, 100).getBrightness());
    bq_ui_test::saveRender (whole, "editor_backdrop.png");

    // Without an editor above it, the top-level component stands in; a sliver still paints.
    juce::Component sliver;
    sliver.setSize (1, 10);
    juce::Image thin (juce::Image::ARGB, 1, 10, true);
    {
        juce::Graphics g (thin);
        bq2::theme::paintEditorBackground (g, sliver);
    }
    EXPECT_EQ (thin.getPixelAt (0, 5).getAlpha(), 255);
}

TEST (LookAndFeelSheet, rendersAMenuATooltipAndTextFieldsIntoAnImage)
{
    LookAndFeel laf;
    juce::Image sheet (juce::Image::ARGB, 560, 300, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (Palette::window);

        // A popup menu as its window paints it.
        {
            // Each piece paints into its own window's area, as it would on screen.
            juce::Graphics::ScopedSaveState state (g);
            // The clip must come before the origin moves: its rectangle is in sheet coordinates,
            // and after setOrigin it would start at 40, 40.
            g.reduceClipRegion (20, 20, 220, 218);
            g.setOrigin (20, 20);
            laf.drawPopupMenuBackground (g, 220, 218);
            laf.drawPopupMenuSectionHeader (g, { 6, 6, 208, 22 }, "Transfer");
            const struct
            {
                const char* text;
                const char* key;
                bool active, highlighted, ticked, sub;
            } items[] = { { "Record", "Ctrl+R", true, false, true, false },
                          { "Stop Recording", "", false, false, false, false },
                          { "Copy to Folder", "", true, true, false, false },
                          { "Export", "", true, false, false, true } };
            int y = 30;
            // Each item moves y on by 28, so the four of them run from 30 to 142.
            for (const auto& item : items)
            {
                laf.drawPopupMenuItem (g, { 6, y, 208, 28 }, false, item.active, item.highlighted, item.ticked, item.sub,
                                       item.text, item.key, nullptr, nullptr);
                y += 28;
            }
            // The separator takes 142 to 151, and the item that is too long for the menu follows
            // at y + 9.
            laf.drawPopupMenuItem (g, { 6, y, 208, 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 6, y + 9, 208, 28 }, false, true, false, false, false,
                                   "A very long item that does not fit the menu", {}, nullptr, nullptr);
        }

        // A tooltip.
        {
            const juce::String tip ("Drag to resize the panel, double-click for its default width");
            const auto bounds = laf.getTooltipBounds (tip, { 270, 20 }, { 0, 0, 560, 300 });
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (bounds);
            g.setOrigin (bounds.getPosition());
            laf.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
        }

        // A text field, resting and read-only.
        juce::TextEditor field, readOnly;
        for (auto* editor : { &field, &readOnly })
        {
            editor->setLookAndFeel (&laf);
            editor->setSize (200, 30);
            // The font comes before the text because a TextEditor applies setFont to text added
            // afterwards.
            editor->setFont (bq2::theme::font (12.0f, 400));
            editor->setIndents (8, 8);
        }
        field.setText ("Voice over");
        readOnly.setText ("ch01_intro_processed");
        readOnly.setReadOnly (true);
        // A snapshot paints the field without a window, so the sheet needs no desktop component.
        g.drawImageAt (field.createComponentSnapshot (field.getLocalBounds()), 280, 180);
        g.drawImageAt (readOnly.createComponentSnapshot (readOnly.getLocalBounds()), 280, 230);
        // setLookAndFeel takes no ownership, so the fields let go of laf before it can be
        // destroyed.
        field.setLookAndFeel (nullptr);
        readOnly.setLookAndFeel (nullptr);
    }
    bq_ui_test::saveRender (sheet, "look_and_feel.png");
}

