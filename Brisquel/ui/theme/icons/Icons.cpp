/*
 * Builds the icons as vector paths in small view boxes and draws them scaled into a rectangle. The
 * path functions each return a shape in view box coordinates; buildTable joins it with a name, the
 * box size and the stroke style, and the table is kept from its first use onwards. An icon's id is
 * also its index, so the rows have to follow the order of the ids. An id out of range leads to an
 * empty entry, which draw skips.
 */
#include "Icons.h"

namespace bq2::icons
{
namespace
{
using juce::MathConstants;

juce::Path polyline (std::initializer_list<juce::Point<float>> points, bool closed = false)
{
    juce::Path p;
    bool first = true;
    for (const auto& point : points)
    {
        if (first)
            p.startNewSubPath (point);
        else
            p.lineTo (point);
        first = false;
    }
    // Closing joins the last point to the first with a proper corner, where an open path would
    // show two line ends.
    if (closed)
        p.closeSubPath();
    return p;
}

// The part keeps its own sub-paths. A caller that goes on with lines afterwards has to start a new
// sub-path, as loop does, or the line would continue from the part's last point.
void add (juce::Path& to, const juce::Path& part)
{
    to.addPath (part);
}

juce::Path circle (float cx, float cy, float r)
{
    juce::Path p;
    p.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    return p;
}

juce::Path backToStart()
{
    auto p = polyline ({ { 3.5f, 3.5f }, { 3.5f, 12.5f } });
    add (p, polyline ({ { 12.5f, 3.5f }, { 5.8f, 8.0f }, { 12.5f, 12.5f } }, true));
    return p;
}

juce::Path pause()
{
    juce::Path p;
    // Two bars of width 3 with a gap of 2, which leaves 3 free on both sides of the 14 wide box.
    p.addRoundedRectangle (3.0f, 2.0f, 3.0f, 10.0f, 1.0f);
    p.addRoundedRectangle (8.0f, 2.0f, 3.0f, 10.0f, 1.0f);
    return p;
}

juce::Path play()
{
    // This shape is filled, so no stroke joints soften its tips; the rounding has to be in the
    // path.
    return polyline ({ { 3.5f, 1.8f }, { 12.2f, 7.0f }, { 3.5f, 12.2f } }, true).createPathWithRoundedCorners (1.6f);
}

juce::Path loop()
{
    juce::Path p;
    // Along the top to the right, bending down at the left end.
    p.startNewSubPath (3.0f, 8.5f);
    p.lineTo (3.0f, 6.5f);
    // The control point is the corner itself, so the curve leaves along one side and arrives along
    // the other.
    p.quadraticTo (3.0f, 4.0f, 5.5f, 4.0f);
    p.lineTo (12.5f, 4.0f);
    add (p, polyline ({ { 10.3f, 1.8f }, { 12.5f, 4.0f }, { 10.3f, 6.2f } }));
    // Along the bottom to the left, bending up at the right end.
    p.startNewSubPath (13.0f, 7.5f);
    // The lower half is the upper one turned by 180 degrees around (8, 8): (3, 6.5) becomes (13,
    // 9.5). A change to one half needs the same change in the other.
    p.lineTo (13.0f, 9.5f);
    p.quadraticTo (13.0f, 12.0f, 10.5f, 12.0f);
    p.lineTo (3.5f, 12.0f);
    add (p, polyline ({ { 5.7f, 9.8f }, { 3.5f, 12.0f }, { 5.7f, 14.2f } }));
    return p;
}

juce::Path bypass()
{
    auto p = polyline ({ { 8.0f, 2.2f }, { 8.0f, 7.6f } });
    // Arc angles run clockwise from the top. The gap is about 41 degrees to each side, so the ring
    // is open for about 83 degrees around the upright line. The final true starts a new sub-path;
    // without it a line would join the upright to the arc.
    const auto gap = 0.23f * MathConstants<float>::pi;
    p.addCentredArc (8.0f, 8.8f, 5.3f, 5.3f, 0.0f, gap, MathConstants<float>::twoPi - gap, true);
    return p;
}

juce::Path questionMark()
{
    juce::Path p;
    p.startNewSubPath (6.1f, 6.3f);
    p.cubicTo (6.1f, 5.0f, 7.0f, 4.3f, 8.0f, 4.3f);
    p.cubicTo (9.1f, 4.3f, 9.9f, 5.0f, 9.9f, 6.0f);
    p.cubicTo (9.9f, 7.4f, 8.0f, 7.6f, 8.0f, 9.1f);
    // A line of length 0.1 is drawn as a round dot by the rounded caps; the dot in info works the
    // same way.
    add (p, polyline ({ { 8.0f, 11.4f }, { 8.0f, 11.5f } }));
    return p;
}

juce::Path help()
{
    auto p = circle (8.0f, 8.0f, 6.3f);
    add (p, questionMark());
    return p;
}

juce::Path settings()
{
    // Eight teeth: each a pair of outer corners between stretches of the inner rim.
    juce::Path p;
    const auto degree = MathConstants<float>::pi / 180.0f;
    // Angle 0 points straight up and grows clockwise; the cosine is subtracted because y grows
    // downwards.
    const auto at = [] (float radius, float angle)
    { return juce::Point<float> (8.0f + radius * std::sin (angle), 8.0f - radius * std::cos (angle)); };
    for (int tooth = 0; tooth < 8; ++tooth)
    {
        // Teeth are 45 degrees apart. Each spans 30 degrees at the inner radius and 18 at the
        // outer one, which leaves 15 degrees of rim. The next tooth's first line draws that rim,
        // and closing the path draws the last stretch.
        const auto a = static_cast<float> (tooth) * 45.0f * degree;
        const auto inner0 = at (4.7f, a - 15.0f * degree);
        if (tooth == 0)
            p.startNewSubPath (inner0);
        else
            p.lineTo (inner0);
        p.lineTo (at (6.4f, a - 9.0f * degree));
        p.lineTo (at (6.4f, a + 9.0f * degree));
        p.lineTo (at (4.7f, a + 15.0f * degree));
    }
    p.closeSubPath();
    add (p, circle (8.0f, 8.0f, 2.0f));
    return p;
}

juce::Path undo()
{
    auto p = polyline ({ { 5.6f, 2.8f }, { 2.5f, 6.0f }, { 5.6f, 9.2f } });
    // Back to the arrow's tip, because the polyline ended at its lower barb.
    p.startNewSubPath (2.5f, 6.0f);
    p.lineTo (10.0f, 6.0f);
    p.cubicTo (12.1f, 6.0f, 13.5f, 7.4f, 13.5f, 9.3f);
    p.cubicTo (13.5f, 11.2f, 12.1f, 12.6f, 10.0f, 12.6f);
    p.lineTo (6.5f, 12.6f);
    return p;
}

juce::Path redo()
{
    auto p = undo();
    // Mirrors x to 16 - x, so the tip moves from 2.5 to 13.5 and the shape stays inside the 16
    // wide box. A change to undo shows up here too.
    p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (16.0f, 0.0f));
    return p;
}

juce::Path exportArrow()
{
    auto p = polyline ({ { 6.0f, 1.5f }, { 6.0f, 7.6f } });
    add (p, polyline ({ { 3.2f, 4.9f }, { 6.0f, 7.7f }, { 8.8f, 4.9f } }));
    add (p, polyline ({ { 2.0f, 10.4f }, { 10.0f, 10.4f } }));
    return p;
}

juce::Path zoomIn()
{
    auto p = polyline ({ { 2.5f, 6.0f }, { 9.5f, 6.0f } });
    add (p, polyline ({ { 6.0f, 2.5f }, { 6.0f, 9.5f } }));
    return p;
}

juce::Path view()
{
    juce::Path p;
    p.startNewSubPath (1.5f, 8.0f);
    p.cubicTo (3.4f, 4.7f, 5.7f, 3.5f, 8.0f, 3.5f);
    p.cubicTo (10.3f, 3.5f, 12.6f, 4.7f, 14.5f, 8.0f);
    p.cubicTo (12.6f, 11.3f, 10.3f, 12.5f, 8.0f, 12.5f);
    p.cubicTo (5.7f, 12.5f, 3.4f, 11.3f, 1.5f, 8.0f);
    p.closeSubPath();
    add (p, circle (8.0f, 8.0f, 2.0f));
    return p;
}

juce::Path cross()
{
    auto p = polyline ({ { 2.5f, 2.5f }, { 7.5f, 7.5f } });
    add (p, polyline ({ { 7.5f, 2.5f }, { 2.5f, 7.5f } }));
    return p;
}

juce::Path hear()
{
    juce::Path p;
    // A half circle over the top, from (2.4, 9.2) to (13.6, 9.2), ending on the upper edges of the
    // two rounded blocks.
    p.addCentredArc (8.0f, 9.2f, 5.6f, 5.6f, 0.0f, -MathConstants<float>::halfPi, MathConstants<float>::halfPi, true);
    p.addRoundedRectangle (1.9f, 9.2f, 3.0f, 4.6f, 1.2f);
    p.addRoundedRectangle (11.1f, 9.2f, 3.0f, 4.6f, 1.2f);
    return p;
}

juce::Path info()
{
    auto p = circle (8.0f, 8.0f, 6.3f);
    add (p, polyline ({ { 8.0f, 7.3f }, { 8.0f, 11.2f } }));
    add (p, polyline ({ { 8.0f, 4.9f }, { 8.0f, 5.0f } }));
    return p;
}

juce::Path upDown()
{
    auto p = polyline ({ { 2.0f, 3.6f }, { 4.0f, 1.6f }, { 6.0f, 3.6f } });
    add (p, polyline ({ { 2.0f, 6.4f }, { 4.0f, 8.4f }, { 6.0f, 6.4f } }));
    return p;
}

juce::Path stepThrough()
{
    auto p = polyline ({ { 3.5f, 4.0f }, { 7.5f, 8.0f }, { 3.5f, 12.0f } });
    add (p, polyline ({ { 8.5f, 4.0f }, { 12.5f, 8.0f }, { 8.5f, 12.0f } }));
    return p;
}

juce::Path clearEdits()
{
    auto p = polyline ({ { 5.6f, 2.5f }, { 2.5f, 5.6f }, { 5.6f, 8.7f } });
    p.startNewSubPath (2.5f, 5.6f);
    p.lineTo (9.0f, 5.6f);
    p.cubicTo (11.5f, 5.6f, 13.2f, 7.4f, 13.2f, 9.8f);
    p.lineTo (13.2f, 13.5f);
    return p;
}

juce::Path removeBin()
{
    auto p = polyline ({ { 1.5f, 3.0f }, { 10.5f, 3.0f } });
    // Open at the bottom: both ends rest on the lid line at y 3.
    add (p, polyline ({ { 4.5f, 3.0f }, { 4.5f, 1.4f }, { 7.5f, 1.4f }, { 7.5f, 3.0f } }));
    add (p, polyline ({ { 2.6f, 3.0f }, { 3.4f, 10.6f }, { 8.6f, 10.6f }, { 9.4f, 3.0f } }));
    return p;
}

juce::Path playAround()
{
    auto p = polyline ({ { 2.5f, 3.5f }, { 2.5f, 12.5f } });
    add (p, polyline ({ { 13.5f, 3.5f }, { 13.5f, 12.5f } }));
    add (p, polyline ({ { 6.0f, 4.6f }, { 10.8f, 8.0f }, { 6.0f, 11.4f } }, true));
    return p;
}

juce::Path leaveUntouched()
{
    auto p = circle (8.0f, 8.0f, 5.5f);
    // The slash ends on the ring: 5.5 divided by the square root of 2 is about 3.9, and 8 - 3.9
    // gives 4.1.
    add (p, polyline ({ { 4.1f, 11.9f }, { 11.9f, 4.1f } }));
    return p;
}

Entry make (const char* name, juce::Path path, float w, float h, float stroke, bool rounded, bool curved)
{
    return { name, std::move (path), w, h, stroke, rounded, curved };
}

std::vector<Entry> buildTable()
{
    // Names for the two flags that end each row, caps first and then joints.
    constexpr bool rounded = true, butt = false, curved = true, mitered = false;
    // The two sizes in a row are the view box its path was drawn in. draw divides by them, so they
    // must not be zero, and a wrong one would shift and scale the icon.
    return {
        make ("backToStart", backToStart(), 16, 16, 1.6f, rounded, curved),
        make ("pause", pause(), 14, 14, 0.0f, false, false),
        make ("play", play(), 14, 14, 0.0f, false, false),
        make ("loop", loop(), 16, 16, 1.6f, rounded, curved),
        make ("bypass", bypass(), 16, 16, 1.7f, rounded, mitered),
        make ("help", help(), 16, 16, 1.6f, rounded, curved),
        make ("settings", settings(), 16, 16, 1.4f, rounded, curved),
        make ("undo", undo(), 16, 16, 1.7f, rounded, curved),
        make ("redo", redo(), 16, 16, 1.7f, rounded, curved),
        make ("chevronDown", polyline ({ { 2.5f, 3.75f }, { 5.0f, 6.25f }, { 7.5f, 3.75f } }), 10, 10, 1.5f, rounded, curved),
        make ("exportArrow", exportArrow(), 12, 12, 1.8f, rounded, curved),
        make ("zoomOut", polyline ({ { 2.5f, 6.0f }, { 9.5f, 6.0f } }), 12, 12, 1.6f, rounded, mitered),
        make ("zoomIn", zoomIn(), 12, 12, 1.6f, rounded, mitered),
        make ("view", view(), 16, 16, 1.5f, rounded, curved),
        make ("close", cross(), 10, 10, 1.8f, rounded, mitered),
        make ("hear", hear(), 16, 16, 1.7f, rounded, mitered),
        make ("info", info(), 16, 16, 1.5f, rounded, mitered),
        make ("chevronRight", polyline ({ { 3.75f, 3.0f }, { 6.25f, 6.0f }, { 3.75f, 9.0f } }), 10, 12, 1.6f, rounded, curved),
        make ("chevronLeft", polyline ({ { 6.25f, 3.0f }, { 3.75f, 6.0f }, { 6.25f, 9.0f } }), 10, 12, 1.8f, rounded, curved),
        make ("upDown", upDown(), 8, 10, 1.2f, butt, mitered),
        make ("stepThrough", stepThrough(), 16, 16, 1.7f, rounded, curved),
        make ("clearEdits", clearEdits(), 16, 16, 1.7f, rounded, curved),
        make ("remove", removeBin(), 12, 12, 1.6f, rounded, mitered),
        make ("playAround", playAround(), 16, 16, 1.6f, rounded, curved),
        make ("leaveUntouched", leaveUntouched(), 16, 16, 1.6f, rounded, curved),
    };
}

const std::vector<Entry>& table()
{
    static const auto entries = buildTable();
    // Catches a missing or extra row in debug builds, but not two rows in the wrong order. entry
    // relies on this count, as it checks its index against iconCount and not against the vector.
    jassert (static_cast<int> (entries.size()) == iconCount);
    return entries;
}
} // namespace

juce::PathStrokeType Entry::strokeType (float width) const
{
    return { width, curvedJoints ? juce::PathStrokeType::curved : juce::PathStrokeType::mitered,
             roundedCaps ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt };
}

const Entry& entry (Id id)
{
    // Static, so that the reference returned for a bad id stays valid.
    static const Entry none;
    const auto index = static_cast<int> (id);
    if (index < 0 || index >= iconCount)
        return none;
    return table()[static_cast<size_t> (index)];
}

const std::vector<Id>& all()
{
    static const auto ids = []
    {
        std::vector<Id> list;
        for (int i = 0; i < iconCount; ++i)
            list.push_back (static_cast<Id> (i));
        return list;
    }();
    return ids;
}

void draw (juce::Graphics& g, Id id, juce::Rectangle<float> bounds, juce::Colour colour, float strokeOverride)
{
    const auto& icon = entry (id);
    // Returning here also keeps an empty entry away from the divisions below.
    if (icon.path.isEmpty())
        return;

    // The smaller ratio makes the whole box fit, and the translation centres it. A 16 by 16 icon
    // in a 32 by 24 area gets s 1.5, so it is 24 by 24 with 4 pixels free at the left and right.
    const auto s = juce::jmin (bounds.getHeight() / icon.viewHeight, bounds.getWidth() / icon.viewWidth);
    const auto transform = juce::AffineTransform::scale (s).translated (
        bounds.getX() + bounds.getWidth() * 0.5f - s * icon.viewWidth * 0.5f,
        bounds.getY() + bounds.getHeight() * 0.5f - s * icon.viewHeight * 0.5f);

    g.setColour (colour);
    if (icon.isFilled())
    {
        g.fillPath (icon.path, transform);
        return;
    }
    // strokePath transforms the path but not the thickness, so the width is scaled by hand. An
    // override is in view box units too: 2 at a scale of 1.5 draws 3 pixels. Zero or less means
    // the icon's own width.
    const auto width = (strokeOverride > 0.0f ? strokeOverride : icon.strokeWidth) * s;
    g.strokePath (icon.path, icon.strokeType (width), transform);
}
} // namespace bq2::icons
