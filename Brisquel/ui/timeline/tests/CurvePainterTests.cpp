#include "SpectrumFixtures.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/timeline/geometry/LaneScales.h>
#include <Brisquel/ui/timeline/painters/SignedCurve.h>

using namespace bq_ui;
using namespace bq_ui::timeline;
using bq2::theme::Palette;

namespace
{
const TimeMapping mapping { 0.0, 4.0, 400.0 };

juce::Image draw (const std::vector<CurvePoint>& points, float fillAlpha = 0.14f)
{
    juce::Image image (juce::Image::ARGB, 400, 100, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    drawSignedCurve (g, points, mapping, 0, 400, 50.0f, 2.0f, fillAlpha, 1.0f, CurveYMapping::voice (100.0f, 12.0f));
    return image;
}

int inkOf (const juce::Image& image)
{
    int total = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            total += image.getPixelAt (x, y).getAlpha();
    return total;
}

bool greenish (juce::Colour c)
{
    return c.getAlpha() > 0 && c.getGreen() > c.getRed();
}
bool reddish (juce::Colour c)
{
    return c.getAlpha() > 0 && c.getRed() > c.getGreen();
}
} // namespace

TEST (SignedCurveTest, fillsAboveInGreenBelowInRedAndSplitsAtTheCrossing)
{
    // +3 dB up to 2 s, -3 dB after: the crossing lies halfway between the two middle points
    const auto image = draw ({ { 0.0, 3.0f }, { 1.9, 3.0f }, { 2.1, -3.0f }, { 4.0, -3.0f } });
    bq_ui_timeline_test::saveRender (image, "signed-curve.png");
    const auto yPlus = levelScaleY (3.0f, 100.0f, 12.0f), yMinus = levelScaleY (-3.0f, 100.0f, 12.0f);
    EXPECT_TRUE (greenish (image.getPixelAt (100, (int) yPlus)));            // the line
    EXPECT_TRUE (greenish (image.getPixelAt (100, (int) (yPlus + 50) / 2))); // the fill above zero
    EXPECT_TRUE (reddish (image.getPixelAt (300, (int) yMinus)));
    EXPECT_TRUE (reddish (image.getPixelAt (300, (int) (yMinus + 50) / 2)));
    EXPECT_EQ (image.getPixelAt (100, 80).getAlpha(), 0); // nothing below a positive curve
    EXPECT_EQ (image.getPixelAt (300, 20).getAlpha(), 0);
}

TEST (SignedCurveTest, edgeCases)
{
    // zero everywhere: a green line on the zero line and no fill
    const auto flat = draw ({ { 0.0, 0.0f }, { 4.0, 0.0f } });
    EXPECT_TRUE (greenish (flat.getPixelAt (200, 50)));
    EXPECT_EQ (flat.getPixelAt (200, 45).getAlpha(), 0);

    // a single visible point, or none: nothing
    EXPECT_EQ (inkOf (draw ({ { 1.0, 3.0f } })), 0);
    EXPECT_EQ (inkOf (draw ({})), 0);

    // values that are not numbers are left out instead of breaking the path
    const auto broken = draw ({ { 0.0, 3.0f },
                                { 1.0, std::numeric_limits<float>::quiet_NaN() },
                                { 2.0, 3.0f },
                                { 3.0, std::numeric_limits<float>::infinity() },
                                { 4.0, 3.0f } });
    EXPECT_TRUE (greenish (broken.getPixelAt (150, (int) levelScaleY (3.0f, 100.0f, 12.0f))));

    // a run through an exact zero does not split there
    const auto touching = draw ({ { 0.0, 3.0f }, { 2.0, 0.0f }, { 4.0, 3.0f } });
    EXPECT_FALSE (reddish (touching.getPixelAt (200, 50)));
}

TEST (SignedCurveTest, onlyTheVisiblePointsAndTwoEitherSideAreUsed)
{
    std::vector<CurvePoint> points;
    for (int i = 0; i < 1000; ++i)
        points.push_back ({ i * 0.01, 1.0f });
    const auto [a, b] = visiblePoints (points, { 5.0, 6.0, 100.0 }, 0, 100, 2.0f);
    // the line's width and a pixel either side: 4.97 s to 6.03 s, then two more points
    EXPECT_NEAR ((double) a, 495.0, 1.0);
    EXPECT_NEAR ((double) b, 605.0, 1.0);
}
