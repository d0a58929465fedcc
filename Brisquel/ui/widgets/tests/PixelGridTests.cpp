/*
 * Checks that edges, outlines and thin lines land on whole device pixels when the display scale is
 * fractional. The first two tests compare the snapping sums with worked values. The others paint
 * into a transparent image at a chosen scale and read the alpha back: partial alpha means a
 * blurred edge, and the number of covered rows or columns gives the thickness.
 */
#include <Brisquel/ui/widgets/base/PixelGrid.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>

#include <gmock/gmock.h>

using namespace bq2::widgets;

namespace
{
/** Paints through a context whose physical scale is `scale`, as a window at that display
    scale does, and returns the device-pixel image. */
juce::Image paintAtScale (float scale, int logicalSize, const std::function<void (juce::Graphics&)>& paint)
{
    // Rounded up so that a fractional last pixel still fits: 10 logical pixels at 1.25 need 13
    // device pixels.
    const auto size = static_cast<int> (std::ceil (static_cast<float> (logicalSize) * scale));
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

/** Pixels that are neither empty nor fully covered: blurred edges. */
int partlyCovered (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto a = image.getPixelAt (x, y).getAlpha();
            // The margins of 8 at both ends let tiny rounding errors in the alpha pass as empty or
            // full.
            count += a > 8 && a < 247 ? 1 : 0;
        }
    return count;
}

// Counts the rows with visible paint in one device-pixel column. Partly covered rows count too, so
// a blurred line shows up as more rows than a crisp one.
int coveredRows (const juce::Image& image, int column)
{
    int rows = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        rows += image.getPixelAt (column, y).getAlpha() > 8 ? 1 : 0;
    return rows;
}
} // namespace

TEST (PixelGrid, snapsToDeviceEdgesOnlyAtFractionalScales)
{
    const PixelGrid whole { 2.0f, 0.0f, 0.0f };
    EXPECT_TRUE (whole.isWhole());
    // At a whole scale values pass through unchanged, which is why exact equality is tested here.
    EXPECT_EQ (whole.snapLeft (0.3f), 0.3f);
    EXPECT_EQ (snapRectToPixels (whole, { 0.3f, 0.3f, 5.1f, 2.2f }), (juce::Rectangle<float> { 0.3f, 0.3f, 5.1f, 2.2f }));

    const PixelGrid grid { 1.5f, 0.0f, 0.0f };
    EXPECT_FALSE (grid.isWhole());
    // 1/3 at scale 1.5 is 0.5 device pixels. The left edge rounds up to 1, which is 2/3 logical,
    // and the right edge rounds down to 0. Likewise a top of 1.0 is 1.5 device pixels and goes to
    // 2, or 4/3 logical.
    EXPECT_NEAR (grid.snapLeft (1.0f / 3.0f), 2.0f / 3.0f, 1.0e-6f) << "a half goes up on the left";
    EXPECT_NEAR (grid.snapRight (1.0f / 3.0f), 0.0f, 1.0e-6f) << "and down on the right";
    EXPECT_NEAR (grid.snapTop (1.0f), 4.0f / 3.0f, 1.0e-6f);

    // The inset of 0.1 is just 0.15 device pixels, so the minimum of one pixel, 2/3 logical,
    // applies.
    const auto inset = insetSnapped (grid, { 0.0f, 0.0f, 10.0f, 10.0f }, 0.1f);
    EXPECT_GE (inset.getX(), grid.onePixel() - 1.0e-6f) << "every side moves in by at least one device pixel";
    EXPECT_LE (inset.getRight(), 10.0f - grid.onePixel() + 1.0e-6f);
    // Taking 2 from both sides of a width of 1 would give -3, so the result must be kept from
    // turning negative.
    const auto collapsed = insetSnapped (grid, { 0.0f, 0.0f, 1.0f, 1.0f }, 2.0f);
    EXPECT_GE (collapsed.getWidth(), 0.0f);
}

TEST (PixelGrid, theGridOfAComponentComesFromItsPlaceInTheWindow)
{
    juce::Component top, child;
    top.setBounds (0, 0, 100, 100);
    top.addAndMakeVisible (child);
    child.setBounds (1, 2, 10, 10);

    juce::Image image (juce::Image::ARGB, 8, 8, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (1.5f));
    const auto grid = pixelScale (g, child);
    EXPECT_FLOAT_EQ (grid.scale, 1.5f);
    // The child's x of 1 becomes 1.5, which is half a pixel short of 2, hence -0.5. Its y of 2
    // becomes exactly 3, hence 0.
    EXPECT_FLOAT_EQ (grid.fractionX, -0.5f) << "origin at 1.5 device pixels";
    EXPECT_FLOAT_EQ (grid.fractionY, 0.0f);
    EXPECT_FLOAT_EQ (pixelScale (g, top).fractionX, 0.0f);

    // A device pixel drawn through the transform lands on the logical grid.
    juce::Point<float> device { 3.0f, 0.0f };
    device.applyTransform (grid.deviceToLogical());
    EXPECT_NEAR (device.x, (3.0f + 0.5f) / 1.5f, 1.0e-5f);
}

TEST (PixelGrid, outlinesCoverWholeDevicePixelsAtFractionalScales)
{
    juce::Component component;
    component.setBounds (0, 0, 20, 20);
    // Fractional scales snap an outline that lies off the device grid; whole scales stroke
    // normally, which on an aligned rectangle is crisp as well.
    const struct
    {
        float scale;
        juce::Rectangle<float> r;
    } cases[] = { { 1.25f, { 2.3f, 2.3f, 12.0f, 9.0f } }, { 1.5f, { 2.3f, 2.3f, 12.0f, 9.0f } },
                  { 1.5f, { 1.0f, 1.0f, 7.0f, 5.0f } },   { 1.0f, { 2.0f, 2.0f, 12.0f, 9.0f } },
                  { 2.0f, { 2.0f, 2.5f, 12.0f, 9.0f } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto snapped = paintAtScale (c.scale, 20, [&] (juce::Graphics& g)
                                           { drawSnappedOutline (g, component, c.r, 0.0f, juce::Colours::white, 1.0f); });
        EXPECT_EQ (partlyCovered (snapped), 0);
        // An empty image would also have no blurred pixels, so this makes sure the outline was
        // drawn. The column through the centre crosses its top and bottom sides.
        EXPECT_GT (coveredRows (snapped, static_cast<int> (c.r.getCentreX() * c.scale)), 1);
    }

    // The same outline stroked without snapping blurs at 1.5: the snapping is what keeps it crisp.
    const auto plain = paintAtScale (1.5f, 20, [] (juce::Graphics& g)
                                     {
                                         g.setColour (juce::Colours::white);
                                         g.drawRect (juce::Rectangle<float> (2.3f, 2.3f, 12.0f, 9.0f), 1.0f);
                                     });
    EXPECT_GT (partlyCovered (plain), 0);
}

TEST (PixelGrid, aLineIsNeverThinnerThanOneDevicePixel)
{
    // The grid's scale must match the one given to paintAtScale. A thickness of 0.25 is half a
    // device pixel here and has to grow to a full one.
    const PixelGrid grid { 2.0f, 0.0f, 0.0f };
    const auto image = paintAtScale (2.0f, 10, [&] (juce::Graphics& g)
                                     {
                                         g.setColour (juce::Colours::white);
                                         snappedHorizontalLine (grid, g, 1.0f, 3.0f, 6.0f, 0.25f);
                                     });
    EXPECT_EQ (coveredRows (image, 6), 1);

    const PixelGrid fractional { 1.5f, 0.0f, 0.0f };
    const auto vertical = paintAtScale (1.5f, 10, [&] (juce::Graphics& g)
                                        {
                                            g.setColour (juce::Colours::white);
                                            snappedVerticalLine (fractional, g, 3.0f, 1.0f, 6.0f, 0.1f);
                                        });
    EXPECT_EQ (partlyCovered (vertical), 0);
    // Scans across row 5, because coveredRows only looks down a column. The thickness of 0.1 is
    // 0.15 device pixels, yet one full column is expected.
    int columns = 0;
    for (int x = 0; x < vertical.getWidth(); ++x)
        columns += vertical.getPixelAt (x, 5).getAlpha() > 8 ? 1 : 0;
    EXPECT_EQ (columns, 1);
}
