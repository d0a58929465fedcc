#pragma once

#include "Zoom.h"

#include <Brisquel/ui/theme/motion/AnimatedValue.h>
#include <Brisquel/ui/theme/motion/Animator.h>

#include <juce_events/juce_events.h>

#include <memory>

namespace bq_ui::timeline
{
/** Animated zoom steps: glides from the current factor to a target in 0.24 s, evenly in
    log scale, keeping an anchor time where it is on screen, and writes every step into the
    view state. Without an animator the zoom applies at once. [message thread] */
class ZoomGlide
{
public:
    static constexpr double durationSeconds = 0.24;

    explicit ZoomGlide (ViewState& state);

    void setAnimator (bq2::motion::Animator* animator);
    /** True when a glide started or the zoom applied at once. */
    bool glideTo (double target, double anchor, juce::Range<double> full);
    double currentTarget (juce::Range<double> full) const;
    void stop();
    /** Re-anchors a running glide on a time held at the centre. */
    void recentre (double time);
    /** Ends the glide when someone else changed the window. */
    void checkExternalChange();
    bool isActive() const { return active; }

    /** Called after every step with "finished". */
    std::function<void (bool)> onChange;

private:
    void apply (double progress, bool finished);

    ViewState& viewState;
    bq2::motion::Animator* animator = nullptr;
    std::unique_ptr<bq2::motion::AnimatedValue> value;
    juce::Range<double> fullRange;
    double startZoom = 1.0, targetZoom = 1.0;
    double anchorTime = 0.0, anchorFraction = 0.0;
    bool active = false;
    std::optional<juce::Range<double>> expectedWindow;
    bool watching = false;
};

/** Tells when zooming has come to rest: 200 ms after the last poke, or at once on a flush. */
class ZoomRest : private juce::Timer
{
public:
    static constexpr int restMilliseconds = 200;

    explicit ZoomRest (std::function<void()> onRest);
    ~ZoomRest() override;

    void poke();
    void flush();
    bool isPending() const { return pending; }

private:
    void timerCallback() override;

    std::function<void()> onRest;
    bool pending = false;
};
} // namespace bq_ui::timeline
