#pragma once

#include "FrameSource.h"

#include <functional>
#include <vector>

namespace bq2::motion
{
class AnimatedValue;

/** Whether the desktop asks for reduced motion (its animations switched off), as last read
    in the background; false until a reading is in or where the desktop has no such setting. */
bool systemReducesMotion();

/** The frame clock of one editor window: it advances every running AnimatedValue once per
    frame and keeps its frame source running only while some value moves.
    Everything runs on the message thread; nothing is locked. The animator must outlive
    every value made on it. */
class Animator
{
public:
    /** Frames from the vblank of the component's display. */
    explicit Animator (juce::Component* component);
    /** Frames from any source; an empty factory never makes one, and values then advance
        only through setClock and advanceClock. desktopSetting answers whether the desktop
        reduces motion; a stand-in for it keeps the real desktop out of a test. */
    explicit Animator (FrameSourceFactory factory, std::function<bool()> desktopSetting = systemReducesMotion);
    ~Animator();

    Animator (const Animator&) = delete;
    Animator& operator= (const Animator&) = delete;

    /** The forced value when forced, else the user's setting or the system's state. */
    bool isReducedMotion() const;
    /** Stores the user's setting; running values snap to their targets when motion is now
        reduced. */
    void setReducedMotion (bool userReduces);
    /** Overrides both settings; forcing it on snaps every running value. */
    void forceReducedMotion (bool reduced);

    /** Seconds: the manual clock while it is set, else the system's high-resolution counter. */
    double now() const;
    /** Sets the manual clock and runs one frame. */
    void setClock (double seconds);
    /** Moves the manual clock on (starting it at now()) and runs one frame. */
    void advanceClock (double seconds);
    void useSystemClock();

    bool isRunning (const AnimatedValue& value) const;
    /** True while the frame source has been told to run. */
    bool isClockRunning() const noexcept { return clockRunning; }
    /** Every running value jumps to its target and the clock stops. */
    void finishAll();

private:
    friend class AnimatedValue;

    void start (AnimatedValue& value);
    void stop (AnimatedValue& value);
    void tick();
    void stopClockIfIdle();
    bool contains (const AnimatedValue* value) const;

    FrameSourceFactory frameSourceFactory;
    std::function<bool()> desktopSetting;
    std::unique_ptr<FrameSource> frameSource;
    std::vector<AnimatedValue*> running;
    std::vector<AnimatedValue*> frameCopy; // reused by tick, so a frame allocates nothing once warm
    bool clockRunning = false;
    double manualClock = 0.0;
    bool manualClockSet = false;
    bool forcedReducedMotion = false;
    bool reducedMotionForced = false;
    bool userReducedMotion = false;
};
} // namespace bq2::motion
