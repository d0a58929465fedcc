/*
 * Pins the colours, typefaces and fonts that the look-and-feel hands out, by comparing its lookups
 * with literal tables. The palette test reads one colour through the free functions and through a
 * QuorvaneLookAndFeel, so the two routes can't drift apart. The typeface test fixes the numeric
 * ids and their fallback, and the font tests build on it by comparing typeface pointers instead of
 * only names. Several tests also probe ids just outside the known range, where a default must come
 * back instead of a failure.
 */
#include <qv_laf/qv_laf.h>

#include <gtest/gtest.h>

namespace
{
using namespace qv_laf;

TEST (Palette, everyIdAnswersItsValueAndTheRepeatedIdsFollowTheirOriginals)
{
    struct Case
    {
        int id;
        juce::uint32 argb;
        bool registered;
    };
    // Being registered is separate from having a value: 7451 answers opaque black from getColour
    // although the look-and-feel doesn't hold it. Some unregistered ids repeat an earlier value,
    // such as 7455 with the 0xFFFFFF69 of 7452, while others, such as 7458, have a value of their
    // own.
    const Case cases[] = {
        { 7444, 0xFFFFFFFF, true },  { 7445, 0xFFAEAEAE, true },  { 7446, 0xFF989898, true },
        { 7447, 0xFF616161, true },  { 7448, 0xFF414141, true },  { 7449, 0xFF202020, true },
        { 7450, 0xFF1A1A1A, true },  { 7451, 0xFF000000, false }, { 7452, 0xFFFFFF69, true },
        { 7453, 0xFF66D1FF, true },  { 7454, 0xFF4FFF7E, true },  { 7455, 0xFFFFFF69, false },
        { 7456, 0xFF66D1FF, false }, { 7457, 0xFF4FFF7E, false }, { 7458, 0xFFFF5858, false },
        { 7459, 0xFFF588FF, true },  { 7460, 0xFFFFB258, false }, { 7461, 0xFFFCE3E3, true },
        { 7462, 0xFFFF3131, true },  { 7463, 0xFF5E2121, true },  { 7464, 0xFF0A0A0A, false },
        { 7465, 0xFF1A1A1A, false }, { 7466, 0xFF3B3B3B, false },
    };

    QuorvaneLookAndFeel laf;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (getColour ((ColourId) c.id).getARGB(), c.argb);
        EXPECT_EQ (isRegisteredColour ((ColourId) c.id), c.registered);
        EXPECT_EQ (laf.isColourSpecified (c.id), c.registered);
        // JUCE's findColour asserts on an id that was never set and answers black, so it is asked
        // for registered ids only.
        if (c.registered)
            EXPECT_EQ (laf.findColour (c.id).getARGB(), c.argb);
    }
    // 7443 and 7467 are the direct neighbours of the table's first and last id, so a shifted or
    // widened range fails here.
    EXPECT_EQ (getColour ((ColourId) 7443), juce::Colours::transparentBlack);
    EXPECT_EQ (getColour ((ColourId) 7467), juce::Colours::transparentBlack);
}

TEST (Typefaces, eachIdIsItsFaceParsedOnceAndUnknownIdsAnswerNotoSansRegular)
{
    struct Case
    {
        int id;
        const char* family;
        const char* style;
    };
    // 21 expects plain Carlito Regular, the same names as 20. The check after the loops ties the
    // two Calibri ids to one shared typeface object.
    const Case cases[] = {
        { 0, "Inter", "Regular" },         { 1, "Inter", "Italic" },
        { 5, "Noto Sans", "Regular" },     { 6, "Noto Sans", "Medium" },
        { 8, "Noto Sans", "Bold" },        { 14, "Noto Sans", "Italic" },
        { 15, "Noto Sans", "Medium Italic" }, { 17, "Noto Sans", "Bold Italic" },
        { 20, "Carlito", "Regular" },      { 21, "Carlito", "Regular" },
        { 22, "Carlito", "Bold" },         { 23, "Carlito", "Bold Italic" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto typeface = getTypeface (c.id);
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), c.family);
        EXPECT_EQ (typeface->getStyle(), c.style);
        EXPECT_EQ (getTypeface (c.id), typeface) << "a typeface is made once and then shared";
    }

    // These are the gaps between the known ids, then values past the end and below zero. Comparing
    // pointers shows that the fallback is the shared Noto Sans Regular itself and not a second
    // copy.
    for (int id : { 2, 3, 4, 7, 9, 13, 16, 18, 19, 24, 99, -1 })
        EXPECT_EQ (getTypeface (id), getTypeface (notoSansRegular)) << id;
    EXPECT_EQ (getTypeface (calibriLight), getTypeface (calibriRegular));
}

TEST (Fonts, interWeightsPickTheirInstanceClampedToTheAxisRange)
{
    struct Case
    {
        int weight;
        bool italic;
        const char* style;
    };
    // The clamp shows at both ends: 50 gives the Thin of 100, and 1000 gives the Black of 900. An
    // italic at 400 is named just "Italic", without "Regular" in front.
    const Case cases[] = {
        { 50, false, "Thin" },    { 100, false, "Thin" },       { 400, false, "Regular" },
        { 500, false, "Medium" }, { 600, false, "Semi Bold" },   { 700, false, "Bold" },
        { 900, false, "Black" },  { 1000, false, "Black" },      { 400, true, "Italic" },
        { 600, true, "Semi Bold Italic" }, { 1000, true, "Black Italic" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.weight);
        const auto font = getFont (interStyle, c.weight, 13.0f, c.italic, 0.0f);
        EXPECT_EQ (font.getTypefacePtr()->getName(), "Inter");
        EXPECT_EQ (font.getTypefacePtr()->getStyle(), c.style);
        EXPECT_FLOAT_EQ (font.getHeight(), 13.0f);
    }
    // Equal pointers prove more than equal style names: a weight outside the range shares the
    // typeface of the limit it is clamped to.
    EXPECT_EQ (getFont (interStyle, 50, 12.0f, false, 0.0f).getTypefacePtr(),
               getFont (interStyle, 100, 12.0f, false, 0.0f).getTypefacePtr());
    EXPECT_FLOAT_EQ (getFont (interStyle, 400, 12.0f, false, 0.5f).getExtraKerningFactor(), 0.5f);
}

TEST (Fonts, anotherStyleIgnoresEveryArgumentAndAnswersTheDefaultFont)
{
    // Weight, height, slant and kerning all differ from the default font's values, so an argument
    // that leaked through would fail one of the checks below.
    const auto font = getFont (3, 700, 20.0f, true, 0.5f);
    const auto expected = getDefaultFont();
    EXPECT_EQ (font.getTypefacePtr(), expected.getTypefacePtr());
    EXPECT_EQ (font.getTypefacePtr()->getStyle(), "Regular");
    EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f);
    EXPECT_EQ (font, expected);
}

TEST (Fonts, presetsCarryTheirNotoSansFaceAndUnknownPresetsAnswerTheDefaultFont)
{
    struct Case
    {
        int preset;
        int typeface;
        float height;
    };
    const Case cases[] = { { 0, notoSansMedium, 22.0f }, { 1, notoSansRegular, 18.0f }, { 2, notoSansRegular, 16.0f },
                           { 3, notoSansMedium, 14.0f }, { 4, notoSansMedium, 12.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preset);
        const auto font = getPresetFont (c.preset);
        EXPECT_EQ (font.getTypefacePtr(), getTypeface (c.typeface));
        EXPECT_FLOAT_EQ (font.getHeight(), c.height);
    }
    // 5 follows directly on the last preset and -1 lies below the first. Their fallback is Inter
    // Regular at 12, not one of the Noto Sans faces that the valid presets use.
    for (int preset : { 7, -1, 5 })
    {
        const auto font = getPresetFont (preset);
        EXPECT_EQ (font.getTypefacePtr(), getInterTypeface (400, false)) << preset;
        EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    }
}
} // namespace
