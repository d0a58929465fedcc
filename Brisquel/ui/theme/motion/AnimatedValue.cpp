/*
 * Keeps the state of one glide and leaves its timing to the Animator. animateTo records start,
 * target and timing, then registers the value; the animator's frames pass each new number to
 * deliver, which stores it and calls onValue. jumpTo and the destructor unregister, so the
 * animator's list holds no dead pointer.
 */
#include "AnimatedValue.h"

#include "Animator.h"

namespace bq2::motion
{
AnimatedValue::AnimatedValue (Animator& a, float initial, Callback callback)
    : animator (&a), onValue (std::move (callback)), value (initial), from (initial), target (initial)
{
}

AnimatedValue::AnimatedValue (Animator& a, bool initial, Callback callback)
    : AnimatedValue (a, initial ? 1.0f : 0.0f, std::move (callback))
{
}

AnimatedValue::~AnimatedValue()
{
    animator->stop (*this);
}

void AnimatedValue::deliver (float x)
{
    if (x == value)
        return;
    // Stored before the call, so getValue inside the callback already gives x.
    value = x;
    if (onValue)
        onValue (x);
}

void AnimatedValue::animateTo (float newTarget, double seconds, Easing curve, double delaySeconds)
{
    // Written as a negation so that a NaN duration jumps too.
    if (! (seconds > 0.0) || animator->isReducedMotion())
    {
        jumpTo (newTarget);
        return;
    }

    if (running && newTarget == target)
        return;
    if (! running && newTarget == value)
    {
        target = newTarget;
        return;
    }

    // A glide turned round at 0.4 sets off from 0.4, so nothing leaps.
    from = value;
    target = newTarget;
    startTime = animator->now();
    duration = seconds;
    delay = delaySeconds > 0.0 ? delaySeconds : 0.0;
    easing = curve;
    running = true;
    animator->start (*this);
}

void AnimatedValue::jumpTo (float x)
{
    running = false;
    target = x;
    animator->stop (*this);
    deliver (x);
}

void AnimatedValue::setSilently (float x)
{
    deliver (x);
}

void AnimatedValue::animateToOne (double seconds)
{
    animateTo (1.0f, seconds, Easing::gentle());
}

void AnimatedValue::animateToZero (double seconds)
{
    animateTo (0.0f, seconds, Easing::gentle());
}

void AnimatedValue::animateToBool (bool on, double seconds)
{
    animateTo (on ? 1.0f : 0.0f, seconds, Easing::gentle());
}
} // namespace bq2::motion
