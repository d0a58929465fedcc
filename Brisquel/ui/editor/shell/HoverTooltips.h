#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace bq2::editor
{
/** The tooltip window of a component, there only while the pointer is over the component or
    one of its children. A JUCE tooltip window polls the pointer eight times a second and
    keeps a global mouse listener that asks the window system where the pointer is ten times a
    second, also while the pointer is far away; it shows tips only for its own window, so
    without the pointer there it has nothing to do. [message thread] */
class HoverTooltips final : private juce::MouseListener,
                            private juce::AsyncUpdater
{
public:
    HoverTooltips (juce::Component& owner, int delayMs);
    ~HoverTooltips() override;

    /** The tooltip window while the pointer is over the owner, else null. */
    juce::TooltipWindow* getWindow() noexcept { return window.get(); }

private:
    void mouseEnter (const juce::MouseEvent&) override { open(); }
    void mouseMove (const juce::MouseEvent&) override { open(); }
    // Later: the window may be the component whose exit is being delivered.
    void mouseExit (const juce::MouseEvent&) override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override;
    void open();
    bool pointerIsOver() const;

    juce::Component& owner;
    const int delayMs;
    std::unique_ptr<juce::TooltipWindow> window;
};
} // namespace bq2::editor
