#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace bq2::widgets
{
/** Calls back on every pointer event over a component or any of its children: the pointer
    entering, moving, pressing, dragging, releasing, scrolling or pinching. For work that rests
    while the pointer is away and starts again when it comes back. [message thread] */
class PointerActivity final : private juce::MouseListener
{
public:
    explicit PointerActivity (std::function<void()> callback) : onActivity (std::move (callback)) {}
    ~PointerActivity() override { listenTo (nullptr); }

    /** Listens to this component and its children from now on (none for null). */
    void listenTo (juce::Component* component)
    {
        if (auto* old = target.get())
            old->removeMouseListener (this);
        target = component;
        if (component != nullptr)
            component->addMouseListener (this, true);
    }

private:
    void mouseEnter (const juce::MouseEvent&) override { onActivity(); }
    void mouseMove (const juce::MouseEvent&) override { onActivity(); }
    void mouseDown (const juce::MouseEvent&) override { onActivity(); }
    void mouseUp (const juce::MouseEvent&) override { onActivity(); }
    void mouseDrag (const juce::MouseEvent&) override { onActivity(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { onActivity(); }
    void mouseMagnify (const juce::MouseEvent&, float) override { onActivity(); }

    std::function<void()> onActivity;
    juce::WeakReference<juce::Component> target;
};
} // namespace bq2::widgets
