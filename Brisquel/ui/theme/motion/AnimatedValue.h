#pragma once

#include "Easing.h"

#include <functional>

namespace bq2::motion
{
class Animator;

/** One float gliding from its current value to a target over a duration, reporting every
    new value through onValue. [message thread] */
class AnimatedValue
{
public:
    using Callback = std::function<void (float)>;

    AnimatedValue (Animator& animator, float initial, Callback onValue = {});
    AnimatedValue (Animator& animator, bool initial, Callback onValue = {});
    ~AnimatedValue();

    AnimatedValue (const AnimatedValue&) = delete;
    AnimatedValue& operator= (const AnimatedValue&) = delete;

    /** Glides to the target after the delay; jumps when seconds is 0 or motion is reduced.
        Asking again for the target already running keeps the running glide and its timing. */
    void animateTo (float newTarget, double seconds, Easing curve = Easing::standard(), double delaySeconds = 0.0);
    /** Stops any glide and sets the value at once. */
    void jumpTo (float x);
    /** Sets the value without touching a running glide. */
    void setSilently (float x);

    void animateToOne (double seconds);
    void animateToZero (double seconds);
    void animateToBool (bool on, double seconds);

    float getValue() const noexcept { return value; }
    float getTarget() const noexcept { return target; }
    bool isAnimating() const noexcept { return running; }
    void setCallback (Callback callback) { onValue = std::move (callback); }

private:
    friend class Animator;

    void deliver (float x);

    Animator* animator;
    Callback onValue;
    float value, from, target;
    double startTime = 0.0, duration = 0.0, delay = 0.0;
    Easing easing = Easing::standard();
    bool running = false;
};
} // namespace bq2::motion
