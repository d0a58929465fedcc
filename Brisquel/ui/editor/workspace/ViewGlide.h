#pragma once

#include <Brisquel/ui/editor/view/ViewState.h>

#include <memory>
#include <optional>

namespace bq2::motion
{
class Animator;
class AnimatedValue;
} // namespace bq2::motion

namespace bq2::editor
{
/** Scrolls the timeline smoothly: a new visible range of the same length is reached in a
    short animation; a change of length (a zoom) is applied at once. [message thread] */
class ViewGlide
{
public:
    explicit ViewGlide (bq_ui::ViewState& state);
    ~ViewGlide();

    /** Without an animator every target is set at once. */
    void setAnimator (bq2::motion::Animator* animator);
    void glideTo (juce::Range<double> target);
    void cancel();
    /** Call on every view-state change: someone else moving the range stops the glide. */
    void sync();

    bool isGliding() const noexcept { return gliding; }
    /** Where a running glide ends; nothing while none runs. */
    std::optional<juce::Range<double>> getTarget() const { return gliding ? std::optional<juce::Range<double>> (to) : std::nullopt; }

    static constexpr double durationSeconds = 0.24;

private:
    void step (float v);
    void stopProgress();

    bq_ui::ViewState& viewState;
    std::unique_ptr<bq2::motion::AnimatedValue> progress;
    juce::Range<double> from, to;
    bool gliding = false;
    std::optional<juce::Range<double>> lastSet;
};
} // namespace bq2::editor
