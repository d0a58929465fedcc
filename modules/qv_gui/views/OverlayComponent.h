#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv_gui
{
/** Covers an area of another component (the anchor) from inside a parent, following the
    anchor and the parent as they move or change size. */
class OverlayComponent : public juce::Component,
                         private juce::ComponentListener
{
public:
    OverlayComponent() = default;
    ~OverlayComponent() override;

    /** Nothing unless both exist. */
    void attach (juce::Component* anchor, juce::Component* parent);
    /** In the anchor's coordinates. */
    void setArea (juce::Rectangle<int> area);
    void place();

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override { place(); }
    void stopListening();

    juce::Component::SafePointer<juce::Component> anchor, watchedParent;
    juce::Rectangle<int> area;
};

/** A dimmed panel that fades out and then hides itself; subclasses paint on top of the dim
    and start the fade. */
class CloseableWindowComponent : public juce::Component,
                                 protected juce::Timer
{
public:
    CloseableWindowComponent() = default;

    virtual void paintContent (juce::Graphics&) {}
    /** Hides at once, ready to be shown again at full alpha. */
    void hideNow();
    [[nodiscard]] float getFadeAlpha() const noexcept { return alpha; }

    void paint (juce::Graphics&) override;
    void timerCallback() override;

protected:
    float alpha = 1.0f;
    float targetAlpha = 1.0f;
    int stepsRemaining = 0;
    float alphaStep = 0.0f;
    int fadeSteps = 10;
};
} // namespace qv_gui
