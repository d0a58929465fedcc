/*
 * Checks the font factory by typeface identity and measured widths, then draws a sheet of the
 * palette and type sizes for people to look at. The measuring tests compare widths of the same
 * string in two fonts, so they don't depend on absolute glyph sizes. The sheet test makes no
 * expectation of its own; it draws with the same font function and hands the image to saveRender.
 */
#include <Brisquel/ui/theme/ColourRoles.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/tests/ImageChecks.h>

#include <gmock/gmock.h>
#include <qv_laf/qv_laf.h>

using namespace bq2::theme;

TEST (ThemeFonts, eachWeightIsItsOwnInterInstanceFromTheToolkit)
{
    const auto regular = font (12.0f, 400);
    const auto medium = font (12.0f, 500);
    const auto semiBold = font (12.0f, 600);
    // Compares typeface pointers, so font must pass on the very instance the toolkit returns, not
    // an equal copy.
    EXPECT_EQ (regular.getTypefacePtr(), qv_laf::getInterTypeface (400, false));
    EXPECT_EQ (medium.getTypefacePtr(), qv_laf::getInterTypeface (500, false));
    EXPECT_EQ (semiBold.getTypefacePtr(), qv_laf::getInterTypeface (600, false));
    EXPECT_NE (regular.getTypefacePtr(), semiBold.getTypefacePtr());
    EXPECT_TRUE (regular.getTypefaceName().containsIgnoreCase ("Inter"));
    EXPECT_FLOAT_EQ (regular.getHeight(), 12.0f);
    // A fourth argument of 1 selects the typeface the toolkit returns for true.
    EXPECT_EQ (font (12.0f, 400, 0.0f, 1).getTypefacePtr(), qv_laf::getInterTypeface (400, true));
    // Different widths show that the weight reaches the glyphs and not just the typeface pointer.
    EXPECT_LT (textWidth (regular, "Level"), textWidth (semiBold, "Level"));
}

TEST (ThemeFonts, trackingSpacesTheLettersByTrackingTimesSize)
{
    const auto plain = font (10.0f, 600);
    EXPECT_EQ (plain.getExtraKerningFactor(), 0.0f) << "no tracking leaves the factory's font as it is";
    // Extra kerning is a proportion of the font height, so the same tracking gives more pixels at
    // a larger size. "ANALYSING" has 9 letters and grows by 9 px, so the space after the last
    // letter counts too.
    const auto tracked = font (10.0f, 600, 0.1f);
    // One pixel more per character at 10 px with tracking 0.1.
    EXPECT_NEAR (textWidth (tracked, "ANALYSING") - textWidth (plain, "ANALYSING"), 9.0f, 0.05f);
    // 0.06 times 16 px is 0.96 px per letter, 1.92 px for two.
    EXPECT_NEAR (textWidth (font (16.0f, 400, 0.06f), "ab") - textWidth (font (16.0f, 400), "ab"), 2.0f * 0.96f, 0.05f);
}

TEST (ThemeFonts, textWidthCountsTrailingSpaces)
{
    const auto f = font (12.0f, 400);
    EXPECT_EQ (textWidth (f, ""), 0.0f);
    EXPECT_GT (textWidth (f, "Gate  "), textWidth (f, "Gate"));
    EXPECT_GT (textWidth (f, " "), 0.0f);
}

TEST (PaletteSheet, rendersTheSwatchesAndTheTypeScaleIntoAnImage)
{
    const std::pair<const char*, std::span<const NamedColour>> groups[] = {
        { "Surfaces", surfaceColours() }, { "Lines", lineColours() }, { "Texts", textColours() },
        { "Accents", accentColours() },   { "Fixes", fixColours() },
    };
    constexpr int swatch = 96;
    // Nine swatches of 96 px and a 20 px margin on both sides make 904 px; a tenth colour in a
    // group would fall off the right edge. The height is 780 px: the groups end at y 466, the
    // specimens at 676 and the title box at 716.
    juce::Image sheet (juce::Image::ARGB, 9 * swatch + 40, 5 * 90 + 330, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (Palette::window);
        int y = 16;
        for (const auto& [title, rows] : groups)
        {
            g.setColour (Palette::textMuted);
            g.setFont (font (10.0f, 600, 0.1f));
            g.drawText (juce::String (title).toUpperCase(), 20, y, 300, 14, juce::Justification::left);
            int x = 20;
            for (const auto& row : rows)
            {
                g.setColour (row.colour);
                g.fillRoundedRectangle (static_cast<float> (x), static_cast<float> (y + 18), swatch - 8.0f, 36.0f, 5.0f);
                g.setColour (Palette::lineStrong);
                // A 1 px line centred on half coordinates covers whole pixels and stays sharp. The
                // outline is therefore 1 px smaller than the fill each way.
                g.drawRoundedRectangle (x + 0.5f, y + 18.5f, swatch - 9.0f, 35.0f, 5.0f, 1.0f);
                g.setColour (Palette::textSecondary);
                g.setFont (font (10.0f, 400));
                // Names too long for the 88 px swatch end in an ellipsis instead of running into
                // the next column.
                g.drawText (row.name, x, y + 56, swatch - 8, 14, juce::Justification::left, true);
                x += swatch;
            }
            y += 90;
        }

        const struct
        {
            float size;
            int weight;
            float tracking;
        } specimens[] = { { 16.0f, 600, 0.0f }, { 15.0f, 500, 0.0f }, { 13.0f, 400, 0.0f }, { 12.0f, 400, 0.0f },
                          { 12.0f, 600, 0.02f }, { 11.0f, 400, 0.06f }, { 10.0f, 600, 0.1f }, { 9.0f, 500, 0.03f } };
        for (const auto& s : specimens)
        {
            const auto f = font (s.size, s.weight, s.tracking);
            g.setFont (f);
            g.setColour (Palette::text);
            // The escaped bytes stand in a literal of their own: a hex escape takes in every hex
            // digit that follows, so it would swallow the 23 of the number.
            const auto label = juce::String (s.size, 0) + " px " + juce::String (s.weight) + " tracking "
                               + juce::String (s.tracking, 2) + ": Breaths, S & Pops " + juce::String::fromUTF8 ("\xe2\x88\x92") + "23.0 LUFS-I";
            g.drawText (label, 20, y, 800, static_cast<int> (s.size) + 10, juce::Justification::left, false);
            // The text box is the size plus 10, so this step leaves 4 px between lines.
            y += static_cast<int> (s.size) + 14;
        }
        // Tracking 0.37 at 22 px adds about 8 px after each letter.
        g.setFont (font (22.0f, 600, 0.37f, 1));
        g.setColour (Palette::accent);
        g.drawText ("BRISQUEL", 20, y + 6, 400, 34, juce::Justification::left, false);
    }
    bq_ui_test::saveRender (sheet, "palette_and_fonts.png");
}
