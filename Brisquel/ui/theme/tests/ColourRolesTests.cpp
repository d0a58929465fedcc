/*
 * Pins the palette's colour groups by name and order, the contrast arithmetic, and the rules built
 * on the two together. The contrast function is checked against known values first; the later
 * tests then use it as their measure for faint text and for the table of colour pairs. Rows are
 * looked up by index as well as by name, so reordering a group or the pair table fails here even
 * when no colour changes.
 */
#include <Brisquel/ui/theme/ColourRoles.h>
#include <Brisquel/ui/theme/Palette.h>

#include <gmock/gmock.h>

using namespace bq2::theme;

namespace
{
// Joins the names with single spaces, so one string comparison covers content, order and row
// count, and a failure prints the whole group.
juce::String namesOf (std::span<const NamedColour> rows)
{
    juce::StringArray names;
    for (const auto& row : rows)
        names.add (row.name);
    return names.joinIntoString (" ");
}

// Wraps the name in a juce::String because comparing two char pointers with == would compare
// addresses, not text.
bool sameRole (const NamedColour& a, const char* name)
{
    return juce::String (a.name) == name;
}
} // namespace

TEST (ColourRoles, groupsListThePaletteTokensInOrder)
{
    EXPECT_EQ (namesOf (surfaceColours()), "window panel track popover well card raised");
    EXPECT_EQ (namesOf (lineColours()), "lineFaint line lineStrong lineControl lineKey linePending");
    EXPECT_EQ (namesOf (textColours()), "text textSecondary textMuted textFaint decoration textOnAccent");
    EXPECT_EQ (namesOf (accentColours()), "accent accentHover alert add");
    EXPECT_EQ (namesOf (fixColours()), "fixNoiseAndRoom fixTone fixPauses fixLevel fixBreaths fixSibilants fixPops "
                                       "fixMouthClicks fixSpots");
    EXPECT_EQ (surfaceColours()[3].colour.getARGB(), 0xff262523u);
    EXPECT_EQ (textColours()[3].colour, Palette::textFaint);
    EXPECT_EQ (fixColours()[8].colour, Palette::text) << "roles that share a value stay separate rows";
}

TEST (ColourRoles, luminanceAndContrastFollowWcag)
{
    EXPECT_FLOAT_EQ (relativeLuminance (juce::Colours::black), 0.0f);
    EXPECT_FLOAT_EQ (relativeLuminance (juce::Colours::white), 1.0f);
    // Mid grey shows the sRGB curve at work: 128/255 is about 0.502, and ((0.502 + 0.055) / 1.055)
    // ^ 2.4 gives 0.2159, not one half.
    EXPECT_NEAR (relativeLuminance (juce::Colour (0xff808080)), 0.2159f, 1.0e-4f);
    EXPECT_EQ (relativeLuminance (juce::Colour (0x00808080)), relativeLuminance (juce::Colour (0xff808080)))
        << "alpha is ignored";
    // The ratio is (lighter + 0.05) / (darker + 0.05), here 1.05 / 0.05 = 21, the largest possible
    // value.
    EXPECT_NEAR (contrastRatio (juce::Colours::black, juce::Colours::white), 21.0f, 1.0e-4f);
    EXPECT_EQ (contrastRatio (Palette::panel, Palette::panel), 1.0f);
    EXPECT_EQ (contrastRatio (Palette::text, Palette::raised), contrastRatio (Palette::raised, Palette::text));
}

TEST (ColourRoles, faintTextIsUsedOnlyWhereItReachesFourAndAHalf)
{
    const struct
    {
        juce::Colour background;
        float ratio;
        juce::Colour expected;
    } cases[] = {
        { Palette::popover, 4.43f, Palette::textMuted }, { Palette::raised, 3.99f, Palette::textMuted },
        { Palette::window, 5.14f, Palette::textFaint },  { Palette::panel, 4.89f, Palette::textFaint },
        { Palette::track, 5.70f, Palette::textFaint },   { Palette::well, 5.34f, Palette::textFaint },
        { Palette::card, 5.29f, Palette::textFaint },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.background.toDisplayString (true));
        // The ratios are written to two decimals, so half a unit of the second decimal is the
        // tolerance.
        EXPECT_NEAR (contrastRatio (Palette::textFaint, c.background), c.ratio, 0.005f);
        EXPECT_EQ (readableFaintText (c.background), c.expected);
    }

    // The switch happens exactly where the ratio crosses 4.5: every grey on either side.
    for (int grey = 0; grey < 256; ++grey)
    {
        // Dividing by 255 makes each step land on its own 8-bit grey, from black at 0 to white at
        // 255.
        const auto background = juce::Colour::greyLevel (static_cast<float> (grey) / 255.0f);
        const auto reaches = contrastRatio (Palette::textFaint, background) >= 4.5f;
        EXPECT_EQ (readableFaintText (background), reaches ? Palette::textFaint : Palette::textMuted) << grey;
    }
}

TEST (ColourRoles, everyPairThePaletteCombinesIsReadable)
{
    const auto pairs = contrastPairs();
    ASSERT_EQ (pairs.size(), 105u);
    // Two calls must hand out the same storage, which keeps spans from earlier calls usable.
    EXPECT_EQ (pairs.data(), contrastPairs().data()) << "built once";
    EXPECT_TRUE (sameRole (pairs[0].foreground, "text") && sameRole (pairs[0].background, "window"));
    EXPECT_TRUE (sameRole (pairs[35].foreground, "fixNoiseAndRoom") && sameRole (pairs[35].background, "window"));
    EXPECT_TRUE (sameRole (pairs[103].foreground, "textOnAccent") && sameRole (pairs[103].background, "accent"));
    EXPECT_TRUE (sameRole (pairs[104].background, "accentHover"));

    int faintPairs = 0;
    for (const auto& pair : pairs)
    {
        SCOPED_TRACE (juce::String (pair.foreground.name) + " on " + pair.background.name);
        EXPECT_GE (contrastRatio (pair.foreground.colour, pair.background.colour), 4.5f);
        if (sameRole (pair.foreground, "textFaint"))
        {
            ++faintPairs;
            EXPECT_FALSE (sameRole (pair.background, "popover") || sameRole (pair.background, "raised"));
        }
    }
    // Five are the surfaces on which faint text passes above: window, panel, track, well and card.
    EXPECT_EQ (faintPairs, 5);
}
