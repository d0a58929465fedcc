/*
 * Moves the timeline's zoom window step by step and detects when zooming has paused. glideTo
 * stores the start, target and anchor; the animated value then runs from 0 to 1 and hands its
 * progress to apply, which writes the window into the shared view state. expectedWindow holds the
 * window the glide last wrote, so that checkExternalChange can tell somebody else's change from
 * its own. ZoomRest works apart from this, on a timer that each poke restarts.
 */
#include "ZoomGlide.h"

#include <cmath>

namespace bq_ui::timeline
{
ZoomGlide::ZoomGlide (ViewState& state) : viewState (state) {}

void ZoomGlide::setAnimator (bq2::motion::Animator* newAnimator)
{
    if (value != nullptr && animator == newAnimator)
        return;
    // Cleared before jumpTo, so that a callback from it finds the glide inactive in apply and
    // writes nothing.
    active = false;
    watching = false;
    if (value != nullptr)
        value->jumpTo (value->getValue());
    value.reset();
    animator = newAnimator;
    if (animator != nullptr)
        value = std::make_unique<bq2::motion::AnimatedValue> (*animator, 1.0f, [this] (float v) { apply (v, v >= 1.0f); });
}

void ZoomGlide::stop()
{
    active = false;
    watching = false;
    if (value != nullptr && value->isAnimating())
        value->jumpTo (value->getValue());
}

bool ZoomGlide::glideTo (double target, double anchor, juce::Range<double> full)
{
    if (full.isEmpty() || target <= 0.0)
        return false;
    const auto z0 = zoomFactor (viewState, full);
    const auto zt = juce::jlimit (1.0, maxZoomFactor (full.getLength()), target);
    stop();
    if (std::abs (std::log (zt / z0)) < 1e-6)
        return false;
    if (value == nullptr)
        return zoomTo (viewState, zt, anchor, full);

    const auto visible = viewState.zoomedRange (full);
    const auto a = juce::jlimit (visible.getStart(), visible.getEnd(), anchor);
    fullRange = full;
    startZoom = z0;
    targetZoom = zt;
    anchorTime = a;
    // With 10 to 30 s visible and the anchor at 15 s this is 0.25: the anchor stays a quarter of
    // the way across.
    anchorFraction = (a - visible.getStart()) / (visible.getEnd() - visible.getStart());
    active = true;
    expectedWindow = viewState.getZoom();
    watching = true;

    value->jumpTo (0.0f);
    value->animateTo (1.0f, durationSeconds, bq2::motion::Easing::standard());
    return true;
}

double ZoomGlide::currentTarget (juce::Range<double> full) const
{
    return active ? targetZoom : zoomFactor (viewState, full);
}

void ZoomGlide::apply (double p, bool finished)
{
    if (! active)
        return;
    // Equal progress multiplies the zoom equally: from 1 to 4, half way gives 2. The last step
    // takes targetZoom itself, free of exp and log rounding.
    const auto z = finished ? targetZoom : std::exp (std::log (startZoom) + (std::log (targetZoom) - std::log (startZoom)) * p);
    std::optional<juce::Range<double>> window;
    if (z > 1.000001)
        window = rangeForZoom (fullRange, z, anchorTime, anchorFraction);
    if (window.has_value() && window->getLength() <= 0.0)
        window.reset();
    // Cleared before the write and the callback, so that either may start a new glide without this
    // step ending it.
    if (finished)
        active = false;
    // expected before it is written: the view state's listeners check for outside changes
    expectedWindow = window;
    watching = true;
    viewState.setZoom (window);
    if (onChange)
        onChange (finished);
}

void ZoomGlide::recentre (double time)
{
    if (! active || value == nullptr)
        return;
    anchorTime = time;
    anchorFraction = 0.5;
    // Passed as unfinished even at 1.0, because the animated value's own last step ends the glide.
    apply (std::min ((double) value->getValue(), 1.0), false);
}

void ZoomGlide::checkExternalChange()
{
    if (! active || ! watching)
        return;
    if (viewState.getZoom() != expectedWindow)
        stop();
}

ZoomRest::ZoomRest (std::function<void()> callback) : onRest (std::move (callback)) {}

ZoomRest::~ZoomRest()
{
    stopTimer();
}

void ZoomRest::poke()
{
    pending = true;
    startTimer (restMilliseconds);
}

void ZoomRest::flush()
{
    stopTimer();
    if (! pending)
        return;
    // Cleared before the callback, so that a poke made inside onRest stays pending.
    pending = false;
    if (onRest)
        onRest();
}

void ZoomRest::timerCallback()
{
    flush();
}
} // namespace bq_ui::timeline
