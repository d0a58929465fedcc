#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace bq2::motion
{
class Animator;
}

namespace bq2::widgets
{
/** The base of every interactive product widget. It tracks hover, press and visible
    keyboard focus and repaints when they change, finds the animator of its window, and
    paints the focus ring. Widgets take keyboard focus from Tab or programmatically, never
    from a click, and the ring shows only for focus that did not come from a click.
    [message thread] */
class Widget : public juce::Component, public juce::SettableTooltipClient
{
public:
    Widget();
    ~Widget() override;

    /** Enabled and the mouse is over the widget or one of its children. */
    bool isHovered() const;
    /** Enabled and a mouse button is down on the widget or one of its children. */
    bool isPressed() const;
    /** The widget has keyboard focus that did not come from a click. */
    bool isFocusVisible() const;

    /** The 2 px focus ring inside the rectangle, when the focus is visible. */
    void paintFocusRing (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius) const;

    /** Return without modifiers; Space without modifiers only inside a dialog. */
    bool isActivationKey (const juce::KeyPress& key) const;
    /** A left or middle button released over the widget where it accepts hits. */
    bool releasedInside (const juce::MouseEvent& e);

    /** The animator of the nearest MotionRoot above, or null. */
    motion::Animator* getAnimator() const noexcept { return animator; }

protected:
    /** The animator changed: drop animated values made on the old one. */
    virtual void animatorChanged() {}
    /** Hover, press or focus visibility may have changed; the default repaints. */
    virtual void stateChanged() { repaint(); }

    void parentHierarchyChanged() override;
    void enablementChanged() override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

private:
    struct Tracker : juce::MouseListener
    {
        explicit Tracker (Widget& w) : owner (w) {}
        void mouseEnter (const juce::MouseEvent&) override { owner.stateChanged(); }
        void mouseExit (const juce::MouseEvent&) override { owner.stateChanged(); }
        void mouseDown (const juce::MouseEvent&) override { owner.stateChanged(); }
        void mouseUp (const juce::MouseEvent&) override { owner.stateChanged(); }
        Widget& owner;
    };

    Tracker tracker { *this };
    motion::Animator* animator = nullptr;
    bool keyboardFocusShown = false;
};
} // namespace bq2::widgets
