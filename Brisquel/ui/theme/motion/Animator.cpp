/*
 * Moves registered values along, one frame at a time. start lists a value and turns the frame
 * source on; tick then eases each listed value by the time elapsed and delivers the result,
 * dropping those that have arrived. The list holds plain pointers that it doesn't own, and values
 * take themselves off it when destroyed. setClock and advanceClock run the same tick by hand.
 */
#include "Animator.h"

#include "AnimatedValue.h"
#include "DesktopMotionSetting.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace bq2::motion
{
bool systemReducesMotion()
{
    return desktopReducesMotion();
}

Animator::Animator (juce::Component* component) : Animator (vBlankOf (component))
{
}

Animator::Animator (FrameSourceFactory factory, std::function<bool()> desktopSettingToUse)
    : frameSourceFactory (std::move (factory)), desktopSetting (std::move (desktopSettingToUse))
{
}

Animator::~Animator()
{
    running.clear();
    frameSource.reset();
    frameSourceFactory = nullptr;
}

bool Animator::isReducedMotion() const
{
    if (reducedMotionForced)
        return forcedReducedMotion;
    return userReducedMotion || (desktopSetting != nullptr && desktopSetting());
}

void Animator::setReducedMotion (bool userReduces)
{
    userReducedMotion = userReduces;
    // While reduced motion is forced off, the user's choice is stored but nothing snaps.
    if (isReducedMotion())
        finishAll();
}

void Animator::forceReducedMotion (bool reduced)
{
    reducedMotionForced = true;
    forcedReducedMotion = reduced;
    if (reduced)
        finishAll();
}

double Animator::now() const
{
    return manualClockSet ? manualClock : juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

void Animator::setClock (double seconds)
{
    manualClock = seconds;
    manualClockSet = true;
    tick();
}

void Animator::advanceClock (double seconds)
{
    manualClock = now() + seconds;
    manualClockSet = true;
    tick();
}

void Animator::useSystemClock()
{
    manualClockSet = false;
}

bool Animator::contains (const AnimatedValue* value) const
{
    return std::find (running.begin(), running.end(), value) != running.end();
}

bool Animator::isRunning (const AnimatedValue& value) const
{
    return contains (&value);
}

void Animator::start (AnimatedValue& value)
{
    // Listed once only: a value given a new target in mid-glide is already here.
    if (! contains (&value))
        running.push_back (&value);

    if (frameSource == nullptr && frameSourceFactory)
        frameSource = frameSourceFactory ([this] { tick(); });

    if (frameSource != nullptr && ! clockRunning)
    {
        clockRunning = true;
        frameSource->setRunning (true);
    }
}

void Animator::stop (AnimatedValue& value)
{
    // Leaves the frame source running; the next tick finds the list empty and turns it off.
    running.erase (std::remove (running.begin(), running.end(), &value), running.end());
}

void Animator::stopClockIfIdle()
{
    if (running.empty() && frameSource != nullptr && clockRunning)
    {
        clockRunning = false;
        frameSource->setRunning (false);
    }
}

void Animator::tick()
{
    // Read once, so that all values in a frame are placed at the same moment.
    const auto t0 = now();

    // Callbacks may start, stop or destroy values during the frame, so the frame walks a
    // copy and checks that each value is still live before touching it. The copy's buffer
    // is kept between frames; a frame started from inside a callback gets a fresh one.
    auto copy = std::move (frameCopy);
    copy.assign (running.begin(), running.end());

    for (auto* value : copy)
    {
        if (! contains (value))
            continue;

        if (! value->running)
        {
            stop (*value);
            continue;
        }

        // Negative during the delay, which the limit turns into 0 and so holds the value at its
        // start. Started at 10 with delay 0.5 and duration 2, a frame at 11.5 has elapsed 1 and p
        // 0.5.
        const auto elapsed = t0 - value->startTime - value->delay;
        const auto p = value->duration > 0.0 ? juce::jlimit (0.0, 1.0, elapsed / value->duration) : 1.0;
        if (p < 1.0)
        {
            const auto e = cubicBezier (value->easing, static_cast<float> (p));
            value->deliver (value->from + e * (value->target - value->from));
            continue;
        }

        // Cleared before the callback runs, so a glide it starts sets the flag again and the check
        // below keeps that value listed. The target itself is delivered, free of rounding from the
        // curve.
        value->running = false;
        value->deliver (value->target);
        // The callback may have destroyed the value or started it again.
        if (contains (value) && ! value->running)
            stop (*value);
    }

    frameCopy = std::move (copy);
    stopClockIfIdle();
}

void Animator::finishAll()
{
    // Takes the front afresh on each pass, because a callback may add, remove or destroy values.
    // Each value is unlisted before its callback, and is not touched after it.
    while (! running.empty())
    {
        auto* value = running.front();
        value->running = false;
        stop (*value);
        value->deliver (value->target);
    }
    stopClockIfIdle();
}
} // namespace bq2::motion
