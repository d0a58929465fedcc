/*
 * Slides the visible range to a new start at constant length by running a progress value from 0 to
 * 1. Each progress callback writes an interpolated range to the view state and remembers it, so a
 * range that differs from the remembered one reveals a move from elsewhere and ends the glide.
 */
#include "ViewGlide.h"

#include <Brisquel/ui/theme/motion/AnimatedValue.h>
#include <Brisquel/ui/theme/motion/Animator.h>

namespace bq2::editor
{
ViewGlide::ViewGlide (bq_ui::ViewState& state) : viewState (state) {}

ViewGlide::~ViewGlide() = default;

void ViewGlide::setAnimator (bq2::motion::Animator* animator)
{
    cancel();
    progress.reset();
    if (animator != nullptr)
        progress = std::make_unique<bq2::motion::AnimatedValue> (*animator, 1.0f, [this] (float v) { step (v); });
}

void ViewGlide::stopProgress()
{
    if (progress != nullptr && progress->isAnimating())
        progress->jumpTo (progress->getTarget());
}

void ViewGlide::cancel()
{
    // Cleared before the progress jumps to its target, so any step that jump causes writes
    // nothing.
    gliding = false;
    lastSet.reset();
    stopProgress();
}

void ViewGlide::glideTo (juce::Range<double> target)
{
    gliding = false;
    lastSet.reset();
    stopProgress();

    const auto current = viewState.getZoom();
    if (progress == nullptr || ! current || ! juce::approximatelyEqual (current->getLength(), target.getLength()))
    {
        viewState.setZoom (target);
        return;
    }

    from = *current;
    to = target;
    gliding = true;
    lastSet = current;
    progress->jumpTo (0.0f);
    progress->animateTo (1.0f, durationSeconds, bq2::motion::Easing::standard());
}

void ViewGlide::step (float v)
{
    if (! gliding)
        return;

    juce::Range<double> range;
    if (v >= 1.0f)
    {
        range = to;
        gliding = false;
    }
    else
    {
        const double start = from.getStart() + (to.getStart() - from.getStart()) * v;
        range = { start, std::max (start, start + from.getLength()) };
    }
    // Stored before the write, because listeners of the view state may call sync, which would
    // otherwise cancel this glide.
    lastSet = range;
    viewState.setZoom (range);
}

void ViewGlide::sync()
{
    if (gliding && viewState.getZoom() != lastSet)
        cancel();
}
} // namespace bq2::editor
