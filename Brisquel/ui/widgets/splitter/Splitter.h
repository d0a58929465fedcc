#pragma once

#include <Brisquel/ui/theme/motion/AnimatedValue.h>
#include <Brisquel/ui/widgets/base/Widget.h>

namespace bq2::widgets
{
/** A thin draggable divider between two panels, holding a position between limits. It
    lights up with a short fade while hovered, dragged or focused from the keyboard. */
class Splitter : public Widget
{
public:
    std::function<void (int)> onPositionChange;
    /** The proposed position during a drag, before it is clamped. */
    std::function<void (int)> onDrag;
    std::function<void()> onDragEnd;
    /** Runs on double-click or Return instead of restoring the default position. */
    std::function<void()> onActivate;

    /** A horizontal divider lies between stacked panels and moves vertically. */
    Splitter (const juce::String& title, bool horizontal);
    ~Splitter() override;

    void setPosition (int newPosition);
    void setPositionSilently (int newPosition);
    int getPosition() const noexcept { return position; }
    void setLimits (int newMinimum, int newMaximum);
    int getMinimum() const noexcept { return minimum; }
    int getMaximum() const noexcept { return maximum; }
    void setDefaultPosition (int newDefault) { defaultPosition = newDefault; }
    /** Moving the pointer right or down decreases the position. */
    void setInverted (bool shouldInvert) { inverted = shouldInvert; }
    void setHighlightEnabled (bool shouldHighlight);
    /** How far an arrow key moves the position (at least 1). */
    void setKeyStep (int step) { keyStep = juce::jmax (step, 1); }
    int getKeyStep() const noexcept { return keyStep; }
    void activate();
    /** 0..1, the shown highlight. */
    float highlightLevel() const;

    /** Gestures forwarded by owners that route mouse events; points in the parent's coordinates. */
    void beginDragAt (juce::Point<int> inParent);
    void dragTo (juce::Point<int> inParent);
    void endDrag();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Accessibility's write: clamped, reported, never compared with the old position. */
    void setPositionFromAccessibility (double newValue);

protected:
    void enablementChanged() override;
    void animatorChanged() override;
    void stateChanged() override;

private:
    bool isHighlighted() const;
    void updateCursorAndClicks();
    int clamp (int value) const { return juce::jmax (minimum, juce::jmin (value, maximum)); }
    juce::Point<int> inParent (const juce::MouseEvent& e) const;

    bool horizontal;
    int minimum = 0, maximum = 1000, defaultPosition = 0, position = 0;
    bool inverted = false, highlightEnabled = true;
    int keyStep;
    bool dragging = false;
    int dragStartPosition = 0;
    juce::Point<int> dragStartPoint;
    std::unique_ptr<motion::AnimatedValue> animation;
};
} // namespace bq2::widgets
