/*
 * Draws icons and spot edge markers into transparent images and judges them by their pixels, their
 * bounding box or their total alpha, next to direct checks of the icon table and the edge
 * geometry. The icon tests go through one helper that paints in white, so differences in ink come
 * from shape and stroke rather than colour. The pointer tests need no image: they check how a
 * pointer state maps to a dragged edge and to a cursor style. The last test produces a sheet for
 * looking at.
 */
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/icons/Icons.h>
#include <Brisquel/ui/theme/icons/SpotEdgeMarker.h>
#include <Brisquel/ui/theme/tests/ImageChecks.h>

#include <gmock/gmock.h>

#include <set>

using namespace bq2::icons;
using bq_ui_test::ink;
using bq_ui_test::samePixels;

namespace
{
// Paints one icon over the whole of a cleared image. The default strokeOverride of 0 keeps the
// icon's own stroke width.
juce::Image render (Id id, int w, int h, float strokeOverride = 0.0f)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    draw (g, id, { 0.0f, 0.0f, static_cast<float> (w), static_cast<float> (h) }, juce::Colours::white, strokeOverride);
    return image;
}

/** The bounding box of the pixels painted at all. */
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    // Stays empty when no pixel is painted; otherwise it grows by one 1 x 1 rectangle for each
    // painted pixel.
    juce::Rectangle<int> box;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
    return box;
}

} // namespace

TEST (Icons, theTableHoldsEveryIconInOrderWithItsOwnDrawing)
{
    ASSERT_EQ (all().size(), static_cast<size_t> (iconCount));
    EXPECT_EQ (iconCount, 25);
    std::set<std::string> names;
    for (const auto id : all())
    {
        const auto& e = entry (id);
        SCOPED_TRACE (e.name);
        // The insertion reports false for a name already in the set, so two icons cannot share
        // one.
        EXPECT_TRUE (names.insert (e.name).second);
        EXPECT_FALSE (e.path.isEmpty());
        // Every drawing stays inside its view box, stroke included.
        const auto bounds = e.path.getBounds().expanded (e.strokeWidth * 0.5f + 0.01f);
        // A path's bounds follow the centre line of the stroke, so half the stroke width was added
        // on each side, and 0.01 more as a small margin.
        EXPECT_TRUE (juce::Rectangle<float> (0, 0, e.viewWidth, e.viewHeight).contains (bounds)) << bounds.toString();
        EXPECT_GT (ink (render (id, 32, 32)), 0);
    }
    EXPECT_EQ (std::string (entry (Id::leaveUntouched).name), "leaveUntouched");
    EXPECT_EQ (entry (Id::upDown).viewWidth, 8.0f);
    EXPECT_FALSE (entry (Id::upDown).roundedCaps);
    EXPECT_TRUE (entry (Id::pause).isFilled());
    EXPECT_EQ (entry (Id::settings).strokeType (2.0f).getJointStyle(), juce::PathStrokeType::curved);
}

TEST (Icons, anIdOutsideTheTableDrawsNothing)
{
    // The values just before the first icon and just past the last one, and one far outside.
    for (const int index : { -1, iconCount, 1000 })
    {
        // The cast makes no range check, so entry() and draw() have to cope with such an id
        // themselves.
        const auto id = static_cast<Id> (index);
        EXPECT_TRUE (entry (id).path.isEmpty());
        EXPECT_EQ (ink (render (id, 16, 16)), 0);
    }
}

TEST (Icons, drawingKeepsTheProportionsAndCentresTheIcon)
{
    const auto square = inkBounds (render (Id::close, 20, 20));
    const auto wide = inkBounds (render (Id::close, 60, 20));
    EXPECT_EQ (wide.getWidth(), square.getWidth());
    EXPECT_EQ (wide.getHeight(), square.getHeight());
    // The icon is limited by the height of 20, so 40 of the 60 pixels are left over and half of
    // them, 20, lie to its left.
    EXPECT_EQ (wide.getX(), square.getX() + 20) << "centred across the extra width";
    EXPECT_EQ (wide.getY(), square.getY());
}

TEST (Icons, theStrokeScalesWithTheIconAndAnOverrideReplacesIt)
{
    const auto own = ink (render (Id::zoomOut, 24, 24));
    // Zero and negative overrides both mean the icon's own stroke.
    EXPECT_TRUE (samePixels (render (Id::zoomOut, 24, 24, 0.0f), render (Id::zoomOut, 24, 24, -3.0f)));
    EXPECT_GT (ink (render (Id::zoomOut, 24, 24, 3.2f)), own + own / 2);
    // Double length times double thickness is four times the ink; asking for more than three
    // leaves room for antialiasing.
    EXPECT_GT (ink (render (Id::zoomOut, 48, 48)), 3 * own) << "twice the size, twice as long and twice as thick";

    // Filled icons have no stroke to replace, so even an override of 5 must not change a pixel.
    for (const auto filled : { Id::pause, Id::play })
        EXPECT_TRUE (samePixels (render (filled, 28, 28), render (filled, 28, 28, 5.0f)));
}

TEST (SpotEdges, markersSitOnTheEdgeAndTheCompactLineReachesBeyondTheSpan)
{
    // The span runs from x 100 to 150 and from y 20 to 50. Edge 1 is its left side and edge 2 its
    // right side.
    const juce::Rectangle<float> span (100.0f, 20.0f, 50.0f, 30.0f);
    // The line is 2 wide and centred on the edge: 100 - 1 = 99.
    EXPECT_EQ (edgeLineRect (span, 1, false), (juce::Rectangle<float> (99.0f, 20.0f, 2.0f, 30.0f)));
    // Compact lines reach 6 pixels past both ends: 20 - 6 = 14 for the top and 30 + 12 = 42 for
    // the height.
    EXPECT_EQ (edgeLineRect (span, 2, true), (juce::Rectangle<float> (149.0f, 14.0f, 2.0f, 42.0f)));
    // The handle is centred on the edge and on the span's middle at y 35: 150 - 3 = 147 and 35 - 8
    // = 27. The compact one, 4 x 10, follows the same rule.
    EXPECT_EQ (edgeHandleRect (span, 2, false), (juce::Rectangle<float> (147.0f, 27.0f, 6.0f, 16.0f)));
    EXPECT_EQ (edgeHandleRect (span, 1, true), (juce::Rectangle<float> (98.0f, 30.0f, 4.0f, 10.0f)));
    // Even with the 12 extra pixels a height of -20 comes to -8, which must be held at zero.
    EXPECT_EQ (edgeLineRect ({ 0, 5, 10, -20 }, 1, true).getHeight(), 0.0f);

    juce::Image image (juce::Image::ARGB, 200, 80, true);
    {
        juce::Graphics g (image);
        // 0 and 3 lie on either side of the valid edge numbers 1 and 2 and must paint nothing.
        drawEdge (g, span, 0, false, juce::Colours::white);
        drawEdge (g, span, 3, false, juce::Colours::white);
    }
    EXPECT_EQ (ink (image), 0);
    {
        juce::Graphics g (image);
        drawEdge (g, span, 1, false, juce::Colours::white);
    }
    // The line covers x 99 to 101, so pixel 100 is fully painted, while 120 lies inside the span,
    // away from both edges.
    EXPECT_EQ (image.getPixelAt (100, 35).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (120, 35).getAlpha(), 0);
}

TEST (SpotEdges, pointerStatesGiveTheEdgeBeingDraggedAndTheCursorStyle)
{
    using bq_ui::SpotKind;
    using bq_ui::timeline::PointerState;
    using bq_ui::timeline::PointerTarget;
    const bq_ui::SpotRef pop { SpotKind::Pop, 2.0 };

    // Kind 3 together with a spot and a non-zero edge counts as an edge drag. The two cases
    // further down each break one condition: edge 0, then kind 1.
    const PointerState dragging { 3, PointerTarget { pop, 2 } };
    const auto edge = edgeUnderDrag (dragging, "clip");
    ASSERT_TRUE (edge.has_value());
    EXPECT_EQ (edge->clip, "clip");
    EXPECT_EQ (edge->spot, pop);
    EXPECT_EQ (edge->edge, 2);
    EXPECT_FALSE (edgeUnderDrag ({ 3, PointerTarget { pop, 0 } }, "clip").has_value());
    EXPECT_FALSE (edgeUnderDrag ({ 1, PointerTarget { pop, 1 } }, "clip").has_value());
    EXPECT_TRUE (edgeOfTarget ("clip", PointerTarget { pop, 1 }).has_value());
    EXPECT_FALSE (edgeOfTarget ("clip", std::nullopt).has_value());

    // For kind 1 the style depends on the target and its spot kind, and without a target there is
    // none. The other kinds listed here give their style with no target at all.
    const struct
    {
        PointerState pointer;
        std::optional<int> style;
    } cases[] = {
        { { 1, PointerTarget { std::nullopt, 0 } }, 1 },
        { { 1, PointerTarget { bq_ui::SpotRef { SpotKind::Pause, 0.0 }, 0 } }, 3 },
        { { 1, PointerTarget { bq_ui::SpotRef { SpotKind::Sibilant, 0.0 }, 0 } }, 4 },
        { { 1, PointerTarget { pop, 0 } }, 5 },
        { { 1, std::nullopt }, std::nullopt },
        { { 2, std::nullopt }, 0 },
        { { 3, std::nullopt }, 4 },
        { { 4, std::nullopt }, 5 },
        { { 5, std::nullopt }, 5 },
        { { 0, std::nullopt }, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (pointerStyle (c.pointer), c.style) << c.pointer.kind;
}

TEST (IconSheet, rendersEveryIconAtThreeSizesIntoAnImage)
{
    constexpr int cell = 56;
    const int sizes[] = { 16, 24, 40 };
    juce::Image sheet (juce::Image::ARGB, cell * iconCount, cell * 3 + 20, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (bq2::theme::Palette::window);
        for (const auto id : all())
        {
            // The id doubles as the column number, which works because the ids count up from 0
            // without gaps.
            const auto x = static_cast<float> (static_cast<int> (id) * cell);
            for (int row = 0; row < 3; ++row)
            {
                const auto s = static_cast<float> (sizes[row]);
                // Centres each size in its cell: a 16 pixel icon starts (56 - 16) / 2 = 20 pixels
                // in.
                const juce::Rectangle<float> box (x + (cell - s) * 0.5f, static_cast<float> (row * cell) + (cell - s) * 0.5f, s, s);
                draw (g, id, box, row == 1 ? bq2::theme::Palette::accent : bq2::theme::Palette::text);
            }
            g.setColour (bq2::theme::Palette::textMuted);
            g.setFont (9.0f);
            g.drawText (juce::String (static_cast<int> (id)), juce::Rectangle<float> (x, cell * 3.0f, cell, 20.0f),
                        juce::Justification::centred);
        }
    }
    bq_ui_test::saveRender (sheet, "icons.png");
}
