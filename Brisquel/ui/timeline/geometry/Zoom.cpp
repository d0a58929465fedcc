/*
 * Computes the visible window for zooming, wheel scrolling and following the playhead, and stores
 * it in the view state. An empty stored zoom means that the full range shows. The zoom paths meet
 * in zoomTo, which derives the new window from the current one, so the factor and the anchor's
 * position are read before the state is written. New windows computed here pass through
 * startInside, which keeps them within the full range.
 */
#include "Zoom.h"

#include <cmath>

namespace bq_ui::timeline
{
namespace
{
    const double rootTwo = std::sqrt (2.0);

    // Expects a length no greater than the full range; a window that would run past the right end
    // is moved back to finish there.
    double startInside (juce::Range<double> full, double start, double length)
    {
        if (full.getStart() > start)
            return full.getStart();
        return std::min (full.getEnd() - length, start);
    }
} // namespace

double zoomFactor (const ViewState& state, juce::Range<double> full)
{
    const auto visible = state.zoomedRange (full).getLength();
    return visible <= 0.0 ? 1.0 : full.getLength() / visible;
}

double maxZoomFactor (double fullLength)
{
    return std::max (2.0 * fullLength, 1.0);
}

double stepZoomFactor (double current, int direction, double fullLength)
{
    // Two steps double or halve the factor.
    auto z = direction > 0 ? current * rootTwo : direction < 0 ? current / rootTwo : current;
    if (z < 1.0)
        return 1.0;
    return std::min (z, maxZoomFactor (fullLength));
}

bool canStepZoom (const ViewState& state, int direction, juce::Range<double> full)
{
    if (full.isEmpty() || direction == 0)
        return false;
    // The factor is recomputed from a stored range and carries rounding error, so the tolerances
    // keep a step from being offered at a limit that is already reached.
    const auto z = zoomFactor (state, full);
    if (direction > 0)
        return z < maxZoomFactor (full.getLength()) * 0.999999;
    return state.getZoom().has_value() && z > 1.000001;
}

juce::Range<double> rangeForZoom (juce::Range<double> full, double z, double anchor, double fraction)
{
    // For 0..100 with z = 4, anchor 30 and fraction 0.5, the length is 25 and the window
    // 17.5..42.5. With anchor 5 the start would be -7.5, so the window becomes 0..25 and the
    // anchor leaves its fraction.
    const auto length = full.getLength() / juce::jlimit (1.0, maxZoomFactor (full.getLength()), z);
    const auto start = startInside (full, anchor - juce::jlimit (0.0, 1.0, fraction) * length, length);
    return { start, std::max (start + length, start) };
}

bool zoomTo (ViewState& state, double z, double anchor, juce::Range<double> full)
{
    if (full.isEmpty() || z <= 0.0)
        return false;
    const auto before = state.getZoom();
    if (z <= 1.000001)
    {
        state.setZoom (std::nullopt);
    }
    else
    {
        const auto visible = state.zoomedRange (full);
        // An anchor outside the window is moved to the nearer edge, which keeps the fraction
        // within 0..1.
        const auto a = juce::jlimit (visible.getStart(), visible.getEnd(), anchor);
        const auto fraction = (a - visible.getStart()) / (visible.getEnd() - visible.getStart());
        state.setZoom (rangeForZoom (full, z, a, fraction));
    }
    return before != state.getZoom();
}

void zoomBy (ViewState& state, double factor, double anchor, juce::Range<double> full)
{
    if (full.isEmpty() || factor <= 0.0 || std::abs (factor - 1.0) < 1e-6)
        return;
    zoomTo (state, factor * zoomFactor (state, full), anchor, full);
}

std::optional<double> wheelZoomFactor (const WheelGesture& g)
{
    if (g.shiftDown || g.deltaY == 0.0f || std::abs (g.deltaX) > std::abs (g.deltaY))
        return std::nullopt;
    // Smooth devices zoom continuously, with 0.08 of travel worth one root-two step, so 0.16
    // doubles the factor. Other wheels make one full step per event, whatever the size of the
    // delta.
    if (g.isSmooth)
        return std::pow (rootTwo, (double) (g.deltaY / 0.08f));
    return g.deltaY > 0.0f ? rootTwo : 1.0 / rootTwo;
}

WheelResult applyWheel (ViewState& state, const WheelGesture& g, double anchor, juce::Range<double> full)
{
    if (full.isEmpty())
        return wheelNothing;

    float delta = 0.0f;
    if (g.shiftDown)
    {
        // With shift held, whichever axis moved further scrolls, so a plain vertical wheel can
        // scroll too.
        delta = std::abs (g.deltaY) > std::abs (g.deltaX) ? g.deltaY : g.deltaX;
    }
    else if (g.deltaY == 0.0f || std::abs (g.deltaX) > std::abs (g.deltaY))
    {
        delta = g.deltaX;
    }
    else
    {
        const auto factor = wheelZoomFactor (g).value_or (1.0);
        return zoomTo (state, factor * zoomFactor (state, full), anchor, full) ? wheelZoomed : wheelNothing;
    }

    if (delta == 0.0f || ! state.getZoom().has_value())
        return wheelNothing;
    // The delta is a share of the visible length: 0.1 in a 20 s window passes -2 s to scrollBy.
    state.scrollBy (-state.zoomedRange (full).getLength() * (double) delta, full);
    // Otherwise followPlayhead would centre the window on the playhead again during playback and
    // undo the scroll.
    state.setFollowPlayhead (false);
    return wheelScrolled;
}

bool followPlayhead (ViewState& state, const PlayheadSample& sample, juce::Range<double> full, double margin, double step)
{
    if (! sample.playing || full.isEmpty() || ! state.getZoom().has_value())
        return false;

    const auto visible = state.zoomedRange (full);
    const auto length = visible.getLength();
    double start = 0.0;

    if (state.getFollowPlayhead())
    {
        start = sample.time - length / 2.0;
        // Snapping the start to multiples of `step` makes the window move in even steps instead of
        // by tiny amounts.
        if (step > 0.0)
            start = std::round (start / step) * step;
    }
    else
    {
        const auto m = std::min (margin, length / 4.0);
        const auto wasVisible = visible.getStart() <= sample.previousTime && sample.previousTime <= visible.getEnd();
        // With window 0..20 and m = 2, moving from 17.9 to 18.05 crosses the line at 18, and the
        // new window starts at 16.05.
        const auto crossedLine = sample.previousTime <= visible.getEnd() - m && sample.time > visible.getEnd() - m;
        const auto leaving = sample.time < visible.getStart() || sample.time > visible.getEnd() || crossedLine;
        // A playhead that was already out of view is left alone, so the window stays where the
        // user put it.
        if (! wasVisible || ! leaving)
            return false;
        start = sample.time - m;
    }

    start = startInside (full, start, length);
    // Near the end of the full range the clamped start stops changing, and no move is reported.
    if (std::abs (start - visible.getStart()) < 1e-9)
        return false;
    state.setZoom (juce::Range<double> { start, std::max (start + length, start) });
    return true;
}

double timeInView (const ViewState& state, double time, juce::Range<double> full)
{
    const auto visible = state.zoomedRange (full);
    // The right edge counts as outside, so a time exactly at the end gives the centre.
    if (visible.getStart() <= time && time < visible.getEnd())
        return time;
    return visible.getStart() + visible.getLength() / 2.0;
}

void clearZoom (ViewState& state)
{
    state.setZoom (std::nullopt);
}
} // namespace bq_ui::timeline
