/*
 * Checks the icon table, the shadow levels and the basic drawing helpers. Icon tests look up cells
 * by row and size column and inspect the decoded images. Drawing tests paint into cleared software
 * images and then read single pixels, chosen so that a wrong shape, opacity or order of painting
 * changes them.
 */
#include <qv_laf/qv_laf.h>

#include <gtest/gtest.h>

namespace
{
using namespace qv_laf;

// Relies on the ids from chevronRightIcon to questionDiscIcon being consecutive.
bool isDrawnOnlyAt20 (int icon) { return icon >= chevronRightIcon && icon <= questionDiscIcon; }

// The average x of the pixels, weighted by alpha, so it tells to which side a picture leans. The
// 0.5 measures from pixel centres: an evenly filled 20-pixel image gives exactly 10.0. A fully
// transparent image gives -1, which avoids a division by zero.
float alphaCentroidX (const juce::Image& image)
{
    double sum = 0, weighted = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const double a = image.getPixelAt (x, y).getFloatAlpha();
            sum += a;
            weighted += a * (x + 0.5);
        }
    return sum > 0 ? (float) (weighted / sum) : -1.0f;
}

TEST (IconTable, everyCellHoldsItsPictureAtItsColumnSizeAndTheDrawnRowsOnlyAt20Pixels)
{
    for (int icon = 0; icon < numIcons; ++icon)
        for (int column = 0; column < numIconSizes; ++column)
        {
            SCOPED_TRACE (juce::String (icon) + ", " + juce::String (column));
            const auto image = getIcon (icon, column);
            // Column 2 is the 20-pixel size; for the drawn rows the other four columns must be
            // empty.
            if (isDrawnOnlyAt20 (icon) && column != 2)
            {
                EXPECT_FALSE (image.isValid());
                EXPECT_EQ (getIconData (icon, column).size, 0);
                continue;
            }
            // ASSERT leaves the test at the first undecodable picture, while the EXPECT checks
            // below let the loop go on.
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getWidth(), getIconSize (column));
            EXPECT_EQ (image.getHeight(), getIconSize (column));
        }
}

TEST (IconTable, indexesOutsideTheTableAnswerEmptyImagesAndSizeZero)
{
    // Each pair has exactly one index out of range, above or below, so a lookup that checked only
    // the row or only the column would fail.
    const std::pair<int, int> outside[] = { { 35, 0 }, { 0, 5 }, { -1, 2 }, { 3, -1 } };
    for (auto [icon, column] : outside)
    {
        EXPECT_FALSE (getIcon (icon, column).isValid()) << icon << ", " << column;
        EXPECT_EQ (getIconData (icon, column).data, nullptr);
    }
    const int expected[] = { 10, 15, 20, 40, 80 };
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ (getIconSize (column), expected[column]);
    EXPECT_EQ (getIconSize (5), 0);
    EXPECT_EQ (getIconSize (-1), 0);
}

TEST (IconTable, backToStartColumnsUseTheirOwnNamesAndRepeatedLookupsShareOneDecodedImage)
{
    // Column 0 is "BackToStart3_png", the 10-pixel picture; the image cache decodes it once.
    const auto first = getIcon (backToStartIcon, 0);
    const auto second = getIcon (backToStartIcon, 0);
    EXPECT_EQ (first.getWidth(), 10);
    // Comparing juce::Image objects compares the shared pixel data they refer to, not the pixels,
    // so two separate decodes of the same picture would be unequal.
    EXPECT_TRUE (first == second) << "the same cell answers the same cached image";
    EXPECT_EQ (getIcon (backToStartIcon, 4).getWidth(), 80);
}

TEST (IconTable, theChevronsPointTheirWayAndTheQuestionMarkIsCutOutOfTheDisc)
{
    const auto right = getIcon (chevronRightIcon, 2);
    const auto left = getIcon (chevronLeftIcon, 2);
    // 10.0 is the middle of a 20-pixel image, so the two chevrons must lean to opposite sides of
    // it.
    EXPECT_GT (alphaCentroidX (right), 10.0f);
    EXPECT_LT (alphaCentroidX (left), 10.0f);

    const auto disc = getIcon (questionDiscIcon, 2);
    const auto ring = disc.getPixelAt (10, 2);   // inside the disc, above the mark
    EXPECT_GT (ring.getAlpha(), 200);
    // Forcing full alpha compares the colour alone, so a slightly translucent pixel still passes.
    EXPECT_EQ (ring.withAlpha ((juce::uint8) 255), juce::Colour (0xff999999));
    EXPECT_LT (disc.getPixelAt (10, 14).getAlpha(), 60) << "the dot of the mark is a hole";
}

TEST (Shadows, eachLevelAnswersItsShadowAndOtherLevelsNone)
{
    struct Case
    {
        int level;
        float alpha;
        int radius;
        juce::Point<int> offset;
    };
    const Case cases[] = { { 0, 0.0f, 1, {} }, { 2, 0.2f, 4, { 0, 1 } }, { 17, 0.36f, 17, { 0, 4 } },
                           { 18, 0.5f, 7, {} }, { 1, 0.0f, 0, {} }, { 99, 0.0f, 0, {} } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        const auto shadow = makeDropShadow (c.level);
        // Alpha is stored in 8 bits, so 0.36 comes back as 92/255, about 0.3608. The tolerance is
        // a little more than half of one step of 1/255.
        EXPECT_NEAR (shadow.colour.getFloatAlpha(), c.alpha, 0.003f);
        // With alpha forced to 1, transparent black becomes black too, so this check holds for the
        // invisible levels as well.
        EXPECT_EQ (shadow.colour.withAlpha (1.0f), juce::Colours::black);
        EXPECT_EQ (shadow.radius, c.radius);
        EXPECT_EQ (shadow.offset, c.offset);
    }
}

TEST (Drawing, roundedFillsLeaveTheirCornersAndTheDropdownArrowPointsDown)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        fillRoundedRect (g, { 0.0f, 0.0f, 20.0f, 20.0f }, juce::Colours::red, 8.0f);
        fillRoundedRect (g, { 20.0f, 0.0f, 20.0f, 20.0f }, juce::Colours::red, 0.0f);
    }
    // With a corner of 8 the arc is centred on (8, 8), about 10.6 from the centre of this pixel,
    // so it stays empty. The second square has corner 0 and must fill its own corner pixel at (39,
    // 0).
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (39, 0), juce::Colours::red);

    juce::Image arrow (juce::Image::ARGB, 40, 40, true, juce::SoftwareImageType());
    {
        juce::Graphics g (arrow);
        g.setColour (juce::Colours::white);
        drawDropdownArrow (g, { 20.0f, 20.0f }, 12.0f);
    }
    // A downward triangle: a wide top edge above the centre, the point below it.
    EXPECT_GT (arrow.getPixelAt (13, 16).getAlpha(), 200);
    EXPECT_GT (arrow.getPixelAt (27, 16).getAlpha(), 200);
    EXPECT_GT (arrow.getPixelAt (20, 27).getAlpha(), 200);
    // Level with the point but under the left end of the top edge: empty here means that the shape
    // narrows downwards. The next check finds nothing above the top edge.
    EXPECT_EQ (arrow.getPixelAt (13, 27).getAlpha(), 0);
    EXPECT_EQ (arrow.getPixelAt (20, 9).getAlpha(), 0);
}

TEST (Drawing, anImageWithItsShadowIsDrawnOpaqueOverTheShadow)
{
    juce::Image picture (juce::Image::ARGB, 10, 10, true, juce::SoftwareImageType());
    // Paints a 6 by 6 square from (2, 2) and leaves a transparent margin of 2 pixels, where a
    // shadow can be seen by itself.
    picture.clear ({ 2, 2, 6, 6 }, juce::Colours::white);
    juce::Image target (juce::Image::ARGB, 30, 30, true, juce::SoftwareImageType());
    {
        juce::Graphics g (target);
        // A low opacity left over from earlier drawing must not reach the picture; if it did,
        // pixel (5, 5) would not be pure white.
        g.setOpacity (0.3f);
        drawImageWithShadow (g, picture, 18);
    }
    EXPECT_EQ (target.getPixelAt (5, 5), juce::Colours::white);
    // This pixel lies in the transparent margin of the picture, so its alpha can come only from
    // the shadow.
    EXPECT_GT (target.getPixelAt (1, 5).getAlpha(), 0) << "the shadow spills around the picture";
}
} // namespace
