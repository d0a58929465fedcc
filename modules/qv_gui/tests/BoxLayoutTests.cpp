/*
 * Checks the rectangles BoxLayout computes for a row or column of items, first by reading them and
 * then by applying them to components. Sizes, gap, margins, origin and alignment are plain
 * settings made beforehand, and the rectangles are worked out from them on request.
 */
#include <qv_gui/qv_gui.h>

#include <gtest/gtest.h>

namespace
{
using namespace qv_gui;

TEST (BoxLayout, aFlexibleItemTakesWhatTheFixedOnesLeave)
{
    BoxLayout layout;
    layout.width = 400;
    layout.height = 40;
    layout.gap = 10;
    // A width of -1 marks a flexible item: it gets 400 - 100 - 50 - 2 * 10 = 230. Without
    // alignment flags the row is centred vertically, at (40 - 20) / 2 = 10.
    layout.items = { { 100, 20 }, { -1, 20 }, { 50, 20 } };
    const auto bounds = layout.getItemBounds();
    ASSERT_EQ (bounds.size(), 3u);
    EXPECT_EQ (bounds[0], juce::Rectangle<int> (0, 10, 100, 20));
    EXPECT_EQ (bounds[1], juce::Rectangle<int> (110, 10, 230, 20));
    EXPECT_EQ (bounds[2], juce::Rectangle<int> (350, 10, 50, 20));

    BoxLayout unsized;
    unsized.items = { { -1, 20 } };
    EXPECT_TRUE (unsized.getItemBounds().empty()) << "nothing to share without a layout width";
}

TEST (BoxLayout, alignmentMarginsOriginAndColumns)
{
    struct Case
    {
        const char* name;
        unsigned int flags;
        bool vertical;
        juce::Rectangle<int> first;
    };
    // Two fixed items 30 x 10 and 20 x 10, gap 5, margins 4, in a 200 x 100 layout, origin (7, 3).
    const Case cases[] = {
        { "centred row", 0, false, { 7 + 100 - 63 / 2 + 4, 3 + 50 - 18 / 2 + 4, 30, 10 } },
        { "right and bottom", BoxLayout::alignRight | BoxLayout::alignBottom, false, { 7 + 200 - 63 + 4, 3 + 100 - 18 + 4, 30, 10 } },
        { "left and top column", BoxLayout::alignLeft | BoxLayout::alignTop, true, { 7 + 4, 3 + 4, 30, 10 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BoxLayout layout;
        layout.width = 200;
        layout.height = 100;
        layout.originX = 7;
        layout.originY = 3;
        layout.gap = 5;
        layout.setMargins (4);
        layout.flags = c.flags;
        layout.vertical = c.vertical;
        layout.items = { { 30, 10 }, { 20, 10 } };
        const auto bounds = layout.getItemBounds();
        ASSERT_EQ (bounds.size(), 2u);
        EXPECT_EQ (bounds[0], c.first);
        if (c.vertical)
            EXPECT_EQ (bounds[1].getY(), bounds[0].getBottom() + 5);
        else
            EXPECT_EQ (bounds[1].getX(), bounds[0].getRight() + 5);
    }

    // Applying places components in order and empties the list; extras get nothing.
    juce::Component a, b, extra;
    // Bounds that are not empty to begin with show that applying clears them.
    extra.setBounds (1, 1, 1, 1);
    BoxLayout layout;
    layout.width = 100;
    layout.height = 20;
    layout.flags = BoxLayout::alignLeft;
    layout.items = { { 40, 20 }, { -1, 20 } };
    std::vector<juce::Component*> components { &a, &b, &extra };
    layout.applyTo (components);
    EXPECT_TRUE (components.empty());
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (40, 0, 60, 20));
    EXPECT_TRUE (extra.getBounds().isEmpty());
}
} // namespace
