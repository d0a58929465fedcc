// Renders the product's icons and logo, drawn here as vector paths, to PNG files:
//   icon_renderer <output folder>
// Each icon is drawn on a 24 x 24 grid and rendered at 10, 15, 20, 40 and 80 pixels.
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <iostream>

namespace
{
using juce::Path;
using juce::Point;

constexpr float pi = juce::MathConstants<float>::pi;

// Draws in grid units on a Graphics that renderIcon has already scaled and coloured. It holds only
// a reference, so it must not outlive that Graphics.
struct Pen
{
    juce::Graphics& g;
    // In grid units, so the scale applies to it too: 2 units at 40 pixels come out 3.3 pixels
    // wide.
    float width = 2.0f;

    void stroke (const Path& p) const
    {
        // Rounded ends reach half a width past the end points: a 2-unit line from y = 5 to y = 19
        // covers 4 to 20.
        g.strokePath (p, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    void fill (const Path& p) const { g.fillPath (p); }
    void line (float x1, float y1, float x2, float y2) const
    {
        Path p;
        p.startNewSubPath (x1, y1);
        p.lineTo (x2, y2);
        stroke (p);
    }
    void circle (float cx, float cy, float r) const
    {
        Path p;
        p.addEllipse (cx - r, cy - r, 2 * r, 2 * r);
        stroke (p);
    }
    void dot (float cx, float cy, float r) const
    {
        Path p;
        p.addEllipse (cx - r, cy - r, 2 * r, 2 * r);
        fill (p);
    }
    // Angles follow JUCE's arcs: radians clockwise from twelve o'clock, so a point lies at (cx + r
    // sin a, cy - r cos a). arrowHead counts its angle from the right instead, so the two must not
    // be mixed up.
    void arc (float cx, float cy, float r, float from, float to) const
    {
        Path p;
        p.addCentredArc (cx, cy, r, r, 0.0f, from, to, true);
        stroke (p);
    }
    // Joins the points in the order given and closes the outline itself, so callers don't repeat
    // the first point.
    void polygon (std::initializer_list<Point<float>> points, bool filled) const
    {
        Path p;
        bool first = true;
        for (auto pt : points)
        {
            if (first)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
            first = false;
        }
        p.closeSubPath();
        filled ? fill (p) : stroke (p);
    }
    // Joins 65 points with straight lines. The four cycles of "FastSignal" leave 16 segments for
    // each; many more cycles would look angular.
    void wave (float x0, float x1, float cy, float amplitude, float cycles) const
    {
        Path p;
        const int steps = 64;
        for (int i = 0; i <= steps; ++i)
        {
            const float t = (float) i / (float) steps;
            const float x = x0 + (x1 - x0) * t;
            // Subtracted because y grows downwards: a positive amplitude makes the first half
            // cycle rise on screen.
            const float y = cy - amplitude * std::sin (2.0f * pi * cycles * t);
            i == 0 ? p.startNewSubPath (x, y) : p.lineTo (x, y);
        }
        stroke (p);
    }
    // Fills a triangle whose base lies `size` behind the tip and is 1.2 times `size` wide. With
    // the tip at (10, 0), angle 0 and size 4, the other corners are (6, 2.4) and (6, -2.4).
    void arrowHead (Point<float> tip, float angle, float size) const
    {
        // angle: the direction the arrow points to, in radians (0 = right).
        const auto back = tip - Point<float> (std::cos (angle), std::sin (angle)) * size;
        const auto side = Point<float> (-std::sin (angle), std::cos (angle)) * (size * 0.6f);
        polygon ({ tip, back + side, back - side }, true);
    }
};

// The link is built around the origin so that it turns about its own centre. Its corner radius is
// half its height, which makes the ends half circles.
void chainLink (const Pen& pen, float cx, float cy, float angle)
{
    Path p;
    p.addRoundedRectangle (-5.0f, -2.8f, 10.0f, 5.6f, 2.8f);
    // The rotation has to come before the move; the other way round, the link would swing about
    // the grid's corner.
    p.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
    pen.stroke (p);
}

// The body is the same in both states; only the shackle changes. Closed, it stands on the body's
// top edge at y = 11. Open, it sits 4 units further right and ends at y = 7, clear of the body.
void padlock (const Pen& pen, bool open)
{
    Path body;
    body.addRoundedRectangle (5.0f, 11.0f, 14.0f, 10.0f, 2.0f);
    pen.stroke (body);
    Path shackle;
    const float right = open ? 20.0f : 16.0f;
    const float left = open ? 12.0f : 8.0f;
    shackle.startNewSubPath (left, open ? 7.0f : 11.0f);
    // The half circle runs from the left over the top to the right. The final false continues the
    // current sub-path, so the closed shackle gets its left leg as a line from (8, 11) to (8, 7).
    shackle.addCentredArc ((left + right) * 0.5f, 7.0f, (right - left) * 0.5f, 4.0f, 0.0f, -pi * 0.5f, pi * 0.5f, false);
    shackle.lineTo (right, open ? 7.0f : 11.0f);
    pen.stroke (shackle);
    pen.dot (12.0f, 16.0f, 1.3f);
}

// `clockwise` is the direction in which the arc is swept away from the arrow head. The head sits
// at the arc's start and points backwards, so the finished arrow turns the other way: "Undo"
// passes true and shows an anticlockwise arrow.
void circularArrow (const Pen& pen, bool clockwise)
{
    const float from = clockwise ? -pi * 0.75f : pi * 0.75f;
    const float to = clockwise ? pi * 0.6f : -pi * 0.6f;
    pen.arc (12.0f, 13.0f, 7.0f, from, to);
    // The same point at which the arc starts. For the clockwise case, -0.75 pi gives about (7.05,
    // 17.95), at the lower left.
    const Point<float> tip (12.0f + 7.0f * std::sin (from), 13.0f - 7.0f * std::cos (from));
    // Tangent at the start, pointing back against the arc's direction.
    const float tangent = clockwise ? from + pi : from;
    // The tip goes one unit beyond the arc's start, which is as far as the round end of a 2-unit
    // stroke reaches.
    pen.arrowHead (tip + Point<float> (std::cos (tangent), std::sin (tangent)) * 1.0f, tangent, 4.0f);
}

// One picture and the stem of its file names. `draw` runs once for each size, so it must give the
// same drawing whenever it is called.
struct Icon
{
    const char* name;
    std::function<void (const Pen&)> draw;
};

// Built on the first call and kept until the program ends, so the reference stays valid. A new
// entry is rendered at all sizes by main without further changes. Names must differ, since a
// second icon of the same name would overwrite the first one's files.
const std::vector<Icon>& icons()
{
    static const std::vector<Icon> all {
        { "Autogain", [] (const Pen& p)
          {
              // With y growing downwards, the bar that ends at 6 is the tallest. The level line at
              // y = 11 crosses the bars that rise above it.
              p.line (5, 20, 5, 14); p.line (10, 20, 10, 9); p.line (15, 20, 15, 12); p.line (20, 20, 20, 6);
              p.line (3, 11, 21, 11);
          } },
        { "BackToStart", [] (const Pen& p)
          {
              p.line (6, 5, 6, 19);
              p.polygon ({ { 19, 5 }, { 19, 19 }, { 9, 12 } }, true);
          } },
        { "Delta", [] (const Pen& p) { p.polygon ({ { 12, 4 }, { 21, 20 }, { 3, 20 } }, false); } },
        { "Dropdown", [] (const Pen& p)
          {
              Path c;
              c.startNewSubPath (6, 9); c.lineTo (12, 15); c.lineTo (18, 9);
              p.stroke (c);
          } },
        { "Edit", [] (const Pen& p)
          {
              p.polygon ({ { 15, 4 }, { 20, 9 }, { 9, 20 }, { 4, 20 }, { 4, 15 } }, false);
              p.line (13, 6, 18, 11);
          } },
        { "Eye", [] (const Pen& p)
          {
              Path e;
              e.startNewSubPath (2, 12);
              // A quadratic curve goes only half way to its control point: with the ends at y = 12
              // and the control at y = 2, the lid peaks at y = 7. The lower lid reaches 17, which
              // leaves room for the pupil from 9 to 15.
              e.quadraticTo (12, 2, 22, 12);
              e.quadraticTo (12, 22, 2, 12);
              e.closeSubPath();
              p.stroke (e);
              p.dot (12, 12, 3);
          } },
        { "FastSignal", [] (const Pen& p) { p.wave (2, 22, 12, 6, 4); } },
        { "Headphones", [] (const Pen& p)
          {
              // The upper half circle ends at (4, 13) and (20, 13), on the top edges of the two
              // cups.
              p.arc (12, 13, 8, -pi * 0.5f, pi * 0.5f);
              Path cups;
              cups.addRoundedRectangle (3, 13, 4, 7, 1.5f);
              cups.addRoundedRectangle (17, 13, 4, 7, 1.5f);
              p.fill (cups);
          } },
        { "Help", [] (const Pen& p)
          {
              p.circle (12, 12, 9);
              Path q;
              // The hook runs from the left over the top to just past the right side, near (14.9,
              // 10.4), and the line then leads back to the middle above the dot.
              q.addCentredArc (12, 9.5f, 3, 3, 0, -pi * 0.5f, pi * 0.6f, true);
              q.lineTo (12, 14);
              p.stroke (q);
              p.dot (12, 17.5f, 1.2f);
          } },
        { "Info", [] (const Pen& p)
          {
              p.circle (12, 12, 9);
              p.line (12, 11, 12, 17);
              p.dot (12, 7.5f, 1.2f);
          } },
        { "Linked", [] (const Pen& p) { chainLink (p, 9, 15, -pi * 0.25f); chainLink (p, 15, 9, -pi * 0.25f); } },
        { "Locked", [] (const Pen& p) { padlock (p, false); } },
        { "Magnifier", [] (const Pen& p) { p.circle (10, 10, 6); p.line (14.5f, 14.5f, 20, 20); } },
        { "New", [] (const Pen& p)
          {
              p.polygon ({ { 5, 3 }, { 14, 3 }, { 19, 8 }, { 19, 21 }, { 5, 21 } }, false);
              p.line (12, 10, 12, 17); p.line (8.5f, 13.5f, 15.5f, 13.5f);
          } },
        { "Next", [] (const Pen& p)
          {
              p.polygon ({ { 5, 5 }, { 15, 12 }, { 5, 19 } }, true);
              p.line (18, 5, 18, 19);
          } },
        { "Pause", [] (const Pen& p)
          {
              Path bars;
              bars.addRoundedRectangle (6, 5, 4, 14, 1);
              bars.addRoundedRectangle (14, 5, 4, 14, 1);
              p.fill (bars);
          } },
        { "Play", [] (const Pen& p) { p.polygon ({ { 7, 4 }, { 19, 12 }, { 7, 20 } }, true); } },
        { "Power", [] (const Pen& p) { p.arc (12, 13, 8, pi * 0.2f, pi * 1.8f); p.line (12, 3, 12, 12); } },
        { "Record", [] (const Pen& p) { p.dot (12, 12, 7); } },
        { "Redo", [] (const Pen& p) { circularArrow (p, false); } },
        { "Save", [] (const Pen& p)
          {
              p.polygon ({ { 4, 4 }, { 17, 4 }, { 20, 7 }, { 20, 20 }, { 4, 20 } }, false);
              Path inner;
              inner.addRectangle (8, 4, 7, 5);
              inner.addRectangle (7, 13, 10, 7);
              p.stroke (inner);
          } },
        { "Settingswheel", [] (const Pen& p)
          {
              Path gear;
              const int teeth = 8;
              // Four points make a tooth, two on the outer radius and two on the inner, so eight
              // teeth take 32 points, 11.25 degrees apart. closeSubPath joins the last one to the
              // first.
              for (int i = 0; i < teeth * 4; ++i)
              {
                  const float a = 2.0f * pi * (float) i / (float) (teeth * 4);
                  const float r = (i % 4 < 2) ? 9.5f : 7.0f;
                  const Point<float> pt (12 + r * std::cos (a), 12 + r * std::sin (a));
                  i == 0 ? gear.startNewSubPath (pt) : gear.lineTo (pt);
              }
              gear.closeSubPath();
              p.stroke (gear);
              p.circle (12, 12, 3);
          } },
        { "SlowSignal", [] (const Pen& p) { p.wave (2, 22, 12, 6, 1); } },
        { "Sustain", [] (const Pen& p)
          {
              Path env;
              env.startNewSubPath (2, 20); env.lineTo (6, 5); env.lineTo (9, 10); env.lineTo (17, 10); env.lineTo (22, 20);
              p.stroke (env);
          } },
        { "Sync", [] (const Pen& p)
          {
              // Two arcs of 0.85 pi each, with gaps of 0.15 pi between them.
              p.arc (12, 12, 7, -pi * 0.1f, pi * 0.75f);
              p.arc (12, 12, 7, pi * 0.9f, pi * 1.75f);
              p.arrowHead ({ 12 + 7 * std::sin (pi * 0.75f), 12 - 7 * std::cos (pi * 0.75f) }, pi * 1.25f, 4);
              p.arrowHead ({ 12 + 7 * std::sin (pi * 1.75f), 12 - 7 * std::cos (pi * 1.75f) }, pi * 0.25f, 4);
          } },
        { "Timelimit", [] (const Pen& p)
          {
              p.circle (12, 13.5f, 7.5f);
              p.line (12, 13.5f, 12, 9);
              p.line (10, 3, 14, 3);
              p.line (12, 3, 12, 6);
          } },
        { "Transient", [] (const Pen& p)
          {
              Path t;
              t.startNewSubPath (2, 18); t.lineTo (8, 18); t.lineTo (10, 4);
              // The control point lies at the height of the end point, so the curve falls steeply
              // from the peak and runs out flat.
              t.quadraticTo (12, 18, 22, 18);
              p.stroke (t);
          } },
        { "TuneVertical", [] (const Pen& p)
          {
              p.line (6, 4, 6, 20); p.line (12, 4, 12, 20); p.line (18, 4, 18, 20);
              Path knobs;
              // Each knob is 5 units wide and centred on its line: 3.5 to 8.5 around x = 6.
              knobs.addRoundedRectangle (3.5f, 13, 5, 3, 1);
              knobs.addRoundedRectangle (9.5f, 7, 5, 3, 1);
              knobs.addRoundedRectangle (15.5f, 15, 5, 3, 1);
              p.fill (knobs);
          } },
        { "Undo", [] (const Pen& p) { circularArrow (p, true); } },
        { "Unlinked", [] (const Pen& p)
          {
              // The link centres lie about 14.1 units apart on the diagonal, against 8.5 for
              // "Linked". A link is 10 units long, so here a gap opens between them where the
              // others overlap.
              chainLink (p, 7, 17, -pi * 0.25f); chainLink (p, 17, 7, -pi * 0.25f);
              // Two ticks on the other diagonal, on either side of the gap's centre at (12, 12).
              p.line (10, 10, 8, 8); p.line (14, 14, 16, 16);
          } },
        { "Unlocked", [] (const Pen& p) { padlock (p, true); } },
        { "X", [] (const Pen& p) { p.line (6, 6, 18, 18); p.line (18, 6, 6, 18); } },
    };
    return all;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so without this a second run would put the new
    // picture behind the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // The stream is tested first, so nothing is encoded for a file that did not open.
    return out.openedOk() && png.writeImageToStream (image, out);
}

// Draws the icon in white on a transparent square of `size` pixels.
juce::Image renderIcon (const Icon& icon, int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    // Lets the icons draw in grid units at any size: at 20 pixels one unit is 0.83 pixels.
    g.addTransform (juce::AffineTransform::scale ((float) size / 24.0f));
    // Thin strokes vanish at the smallest sizes: keep them at least about one pixel wide.
    const float width = juce::jmax (2.0f, 24.0f / (float) size * 1.1f);
    // Only the 10-pixel picture gets a wider pen: 24 / 10 * 1.1 = 2.64 units, or 1.1 pixels. At 15
    // pixels the quotient is 1.76, so the 2 units stand and give 1.25 pixels.
    icon.draw (Pen { g, width });
    return image;
}

// Works directly in pixels at one fixed size, without the grid or the Pen.
juce::Image renderLogo()
{
    const int w = 127, h = 90;
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    const juce::Colour from (0xff3ec9b0), to (0xff5a7dff);
    g.setGradientFill (juce::ColourGradient (from, 0.0f, 0.0f, to, (float) w, (float) h, false));
    g.fillRoundedRectangle (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, 16.0f);

    // A speech waveform, loud in the middle and fading towards the edges.
    g.setColour (juce::Colours::white);
    const int bars = 15;
    for (int i = 0; i < bars; ++i)
    {
        // Runs from 0 at the first bar to 1 at the last, so sin (pi * t) brings the envelope to
        // about zero at both ends.
        const float t = (float) i / (float) (bars - 1);
        const float envelope = std::sin (pi * t) * (0.55f + 0.45f * std::abs (std::sin (7.0f * t)));
        // The envelope stays at or below 1, so a bar is between 10 and 62 pixels high and fits the
        // 90-pixel picture. The end bars keep the 10 pixels.
        const float barHeight = 10.0f + 52.0f * envelope;
        // The last bar starts at 16 + 14 * 6.7 = 109.8 and ends at 113.4, inside the 127-pixel
        // width.
        const float x = 16.0f + (float) i * 6.7f;
        g.fillRoundedRectangle (x, 45.0f - barHeight * 0.5f, 3.6f, barHeight, 1.8f);
    }
    return image;
}

// Read with the same index as `backToStartNames` and `sizes`. A new size needs an entry at the
// same place in all three, and a higher loop limit in main.
const char* suffixes[] = { "10px.png", "15px.png", "20px.png", "40px.png", "80px.png" };
// The back-to-start picture keeps the file names it has always had: numbered from the
// 20-pixel picture down to the 10-pixel one, "@2x" for 40 pixels and no suffix for 80.
const char* backToStartNames[] = { "BackToStart-3.png", "BackToStart-2.png", "BackToStart-1.png", "BackToStart@2x.png",
                                   "BackToStart.png" };
const int sizes[] = { 10, 15, 20, 40, 80 };
} // namespace

int main (int argc, char** argv)
{
    // Exactly one argument is accepted; a folder name with spaces has to be quoted.
    if (argc != 2)
    {
        std::cerr << "usage: icon_renderer <output folder>\n";
        return 1;
    }

    // An absolute path replaces the working directory, a relative one is resolved against it.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // Succeeds as well when the folder is already there, so the tool can be run again on the same
    // output.
    if (! folder.createDirectory())
    {
        std::cerr << "icon_renderer: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    for (const auto& icon : icons())
    {
        for (int i = 0; i < 5; ++i)
        {
            // "Play" at index 2 becomes "Play20px.png", while "BackToStart" takes its whole name
            // from the table: "BackToStart-1.png".
            const juce::String name = juce::String (icon.name) == "BackToStart"
                                          ? juce::String (backToStartNames[i])
                                          : juce::String (icon.name) + suffixes[i];
            // The first failure ends the run with exit code 1; pictures written before it stay in
            // the folder.
            if (! writePng (renderIcon (icon, sizes[i]), folder.getChildFile (name)))
            {
                std::cerr << "icon_renderer: cannot write " << name << "\n";
                return 1;
            }
        }
    }

    if (! writePng (renderLogo(), folder.getChildFile ("LogoM.png")))
    {
        std::cerr << "icon_renderer: cannot write LogoM.png\n";
        return 1;
    }
    return 0;
}
