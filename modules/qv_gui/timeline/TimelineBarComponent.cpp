/*
 * Maps a time range onto the component's width and draws ticks, labels and a loop highlight over
 * it. timeToX() and xToTime() are the two directions of that mapping, and painting, snapping and
 * the mouse gestures are built on them. Tick times are computed on demand from the range, the
 * width and the tempo, so the drawn ticks and the snapping agree. Mouse gestures ask the request
 * handler for permission, send the request and then keep the resulting loop here; the setters only
 * store and repaint.
 */
#include "TimelineBarComponent.h"

#include "../helpers/PaletteLookup.h"

#include <cmath>

namespace qv_gui
{
void TimelineBarComponent::setVisibleRange (double start, double end)
{
    // An empty or reversed range is accepted: timeToX() then gives 0, xToTime() gives the start,
    // and paint() fills the background and stops.
    visibleStart = start;
    visibleEnd = end;
    repaint();
}

void TimelineBarComponent::setShowHours (bool show)
{
    showHours = show;
    repaint();
}

void TimelineBarComponent::setTempo (std::optional<double> newTempo, int num, int den)
{
    tempo = newTempo;
    numerator = num;
    denominator = den;
    repaint();
}

void TimelineBarComponent::setLoopRegion (const LoopRegion& region)
{
    loop = region;
    repaint();
}

void TimelineBarComponent::setTimeFormat (int format)
{
    // This changes the labels alone; where the ticks fall is decided by usesBeats().
    timeFormat = format;
    repaint();
}

int TimelineBarComponent::timeToX (double t) const
{
    if (visibleStart >= visibleEnd)
        return 0;
    // The result is not clamped, so times outside the range land outside the component. With 0 to
    // 100 s over 660 pixels, 20 s gives 132 and 45 s gives 297.
    return juce::roundToInt ((t - visibleStart) / (visibleEnd - visibleStart) * getWidth());
}

double TimelineBarComponent::xToTime (double x) const
{
    if (getWidth() <= 0 || visibleStart >= visibleEnd)
        return visibleStart;
    return visibleStart + x / getWidth() * (visibleEnd - visibleStart);
}

int TimelineBarComponent::getMaxTickCount() const
{
    // One tick per 150 pixels: 660 pixels give 4, and a width below 150 gives 0, which turns the
    // ticks off. getTickTimes() uses the number as the least it aims for, so more ticks can
    // appear.
    return getWidth() / 150;
}

juce::Rectangle<float> TimelineBarComponent::getLoopBounds() const
{
    const int a = timeToX (loop.start), b = timeToX (loop.end);
    return { (float) a, 0.0f, (float) (b - a), (float) getHeight() };
}

bool TimelineBarComponent::usesBeats() const
{
    // These checks guard the divisions in beatSeconds(), which must not be called when this is
    // false. Without a handler the bar falls back to clock time.
    return tempo.has_value() && *tempo > 0.0 && denominator != 0 && requestHandler != nullptr && requestHandler->usesMusicalGrid();
}

double TimelineBarComponent::beatSeconds() const
{
    // The tempo counts quarter notes per minute, while a beat is one unit of the denominator: 120
    // in x/8 gives 4 / 8 * 60 / 120 = 0.25 s.
    return 4.0 / denominator * 60.0 / *tempo;
}

std::vector<double> TimelineBarComponent::getTickTimes() const
{
    const int n = getMaxTickCount();
    if (n <= 0)
        return {};

    std::vector<double> candidates;
    if (usesBeats())
    {
        const double beat = beatSeconds();
        candidates.push_back (beat);
        if (denominator > 4)
            candidates.push_back (2.0 * beat);
        // Bars are doubled from 1 up to 512. A bar of one beat is shorter than the two-beat step,
        // so the list needs the sort below to run from coarse to fine.
        double bar = beat * numerator;
        for (int i = 0; i < 10; ++i, bar *= 2.0)
            candidates.push_back (bar);
        std::sort (candidates.begin(), candidates.end(), std::greater<>());
    }
    else
    {
        candidates = { 3600, 1800, 600, 240, 120, 60, 30, 15, 5, 2, 1 };
    }

    // The coarsest interval that fits at least n times into the range wins. For 100 s and n = 4,
    // 30 s fits 3.3 times and 15 s fits 6.7 times, so 15 s is taken. If none fits often enough,
    // the finest one stays.
    double interval = candidates.back();
    for (double f : candidates)
        if ((visibleEnd - visibleStart) / f >= n)
        {
            interval = f;
            break;
        }

    std::vector<double> ticks;
    // Starting at a multiple of the interval ties the ticks to absolute time, so they do not slide
    // along while the range scrolls. A range from 7 s with 15 s steps starts at 15 s.
    for (double t = std::ceil (visibleStart / interval) * interval; t <= visibleEnd; t += interval)
        ticks.push_back (t);
    return ticks;
}

double TimelineBarComponent::snapToTick (double t) const
{
    // 15 pixels expressed in seconds: over 660 pixels and 100 s that is about 2.27 s, so 46 s
    // snaps to a tick at 45 s and 48 s stays. A tolerance of 0 matches no tick, as the comparison
    // is strict.
    const double tolerance = getWidth() > 0 && visibleStart < visibleEnd ? 15.0 / getWidth() * (visibleEnd - visibleStart) : 0.0;
    for (double tick : getTickTimes())
        if (std::abs (tick - t) < tolerance)
            return tick;
    return t;
}

juce::String TimelineBarComponent::getTickLabel (double t) const
{
    if (timeFormat == barsAndBeats)
    {
        if (! usesBeats())
            return {};
        const double beats = t / beatSeconds();
        // The 0.01 absorbs rounding just below a bar line: 7.9999 beats in 4/4 must count as the
        // third bar, matching the beat, which is rounded to 8 and so becomes 1. Beat 6 gives the
        // label 2:3.
        const auto bar = (juce::int64) std::floor (beats / numerator + 0.01);
        const auto beat = ((juce::int64) std::llround (beats) % numerator) + 1;
        auto label = juce::String (bar + 1);
        if (beat != 1)
            label << ":" << juce::String (beat);
        return label;
    }

    const auto s = (juce::int64) std::llround (t);
    auto two = [] (juce::int64 v) { return juce::String (v).paddedLeft ('0', 2); };
    const auto minutes = two ((s / 60) % 60), seconds = two (s % 60);
    // 3725 s reads 01:02:05, or 02:05 without hours; the minutes wrap at 60 in both forms.
    return showHours ? two (s / 3600) + ":" + minutes + ":" + seconds : minutes + ":" + seconds;
}

void TimelineBarComponent::paintLoop (juce::Graphics& g) const
{
    if (! loop.active)
        return;
    g.setColour (findPaletteColour (*this, loop.enabled ? qv_laf::white : qv_laf::grey2));
    g.fillRoundedRectangle (getLoopBounds(), 5.0f);
}

void TimelineBarComponent::paint (juce::Graphics& g)
{
    g.fillAll (findPaletteColour (*this, qv_laf::grey6));
    if (visibleStart >= visibleEnd)
        return;

    // The highlight is painted first so that ticks and labels lie on top of it.
    paintLoop (g);
    const int loopStartX = timeToX (loop.start), loopEndX = timeToX (loop.end);
    for (double t : getTickTimes())
    {
        const int x = timeToX (t);
        const auto label = getTickLabel (t);
        const int w = g.getCurrentFont().getStringWidth (label);
        // The pixels shared by the label and the loop: a 30 pixel label at x = 100 covers 104 to
        // 134, and a loop from 120 to 300 overlaps it by 14. A loop that is switched off counts
        // too, since its fill is the same grey as a normal label.
        const int overlap = loop.active ? juce::jmax (0, juce::jmin (x + 4 + w, loopEndX) - juce::jmax (x + 4, loopStartX)) : 0;
        // A label on the bright loop highlight turns dark to stay readable.
        g.setColour (findPaletteColour (*this, overlap > 4 ? qv_laf::grey6 : qv_laf::grey2));
        g.drawLine ((float) x, (float) getHeight() / 2.0f, (float) x, (float) getHeight(), 1.0f);
        g.drawText (label, x + 4, 0, w, getHeight(), juce::Justification::centredLeft, true);
    }
}

void TimelineBarComponent::mouseDown (const juce::MouseEvent&) {}

void TimelineBarComponent::mouseDrag (const juce::MouseEvent& e)
{
    handleLoopGesture (e);
}

void TimelineBarComponent::handleLoopGesture (const juce::MouseEvent& e)
{
    if (! isVisible() || ! e.mouseWasDraggedSinceMouseDown())
        return;
    // Sorting the two ends lets a drag to the left select the same region as one to the right.
    // Drags shorter than 10 pixels are dropped below.
    const int a = juce::roundToInt (juce::jmin (e.mouseDownPosition.x, e.position.x));
    const int b = juce::roundToInt (juce::jmax (e.mouseDownPosition.x, e.position.x));
    if (requestHandler == nullptr || ! requestHandler->canRequestLoopRegion() || b - a < 10)
        return;

    auto region = loop;
    region.start = snapToTick (xToTime (a));
    region.end = snapToTick (xToTime (b));
    // Both ends can snap to the same tick, which would leave a loop of no length.
    if (std::abs (region.start - region.end) < 0.0001)
        return;
    region.active = true;
    // The handler gets the copy by reference and may alter it, so the copy is stored after the
    // call. It started from the current loop, so a drag keeps the enabled flag unless the handler
    // changes it.
    requestHandler->requestLoopRegion (region, false);
    loop = region;
    repaint();
}

void TimelineBarComponent::mouseUp (const juce::MouseEvent& e)
{
    if (requestHandler == nullptr)
        return;
    // The end of a drag must not fall through to the click actions below, or it would also toggle
    // the loop or seek.
    if (e.mouseWasDraggedSinceMouseDown())
    {
        handleLoopGesture (e);
        return;
    }
    // Toggling goes before seeking. If the handler refuses loop changes, a click inside the loop
    // seeks instead.
    if (requestHandler->canRequestLoopRegion() && getLoopBounds().contains (e.position))
    {
        loop.enabled = ! loop.enabled;
        requestHandler->requestLoopRegion (loop, false);
        repaint();
        return;
    }
    if (requestHandler->canRequestPlaybackPosition())
    {
        requestHandler->requestPlaybackPosition (snapToTick (xToTime (e.position.x)));
        repaint();
    }
}
} // namespace qv_gui
