#pragma once

#include "../popups/InputFieldPopup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace qv_gui
{
/** Counts, process-wide, the sliders being dragged right now. Changed with atomic
    increments and decrements, so any thread may read the count. */
class SliderGestureCounter : public juce::Slider::Listener
{
public:
    explicit SliderGestureCounter (juce::Slider& slider);
    ~SliderGestureCounter() override;

    [[nodiscard]] static int getActiveGestureCount() noexcept;

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

private:
    juce::Slider& slider;
    bool counted = false;
    static std::atomic<int> activeGestures;

    JUCE_DECLARE_NON_COPYABLE (SliderGestureCounter)
};

/** The value a typed text stands for, clamped into the slider's range. */
[[nodiscard]] double typedValueInRange (juce::Slider& slider, const juce::String& text);

/** True in the two hosts that lose the pointer when a drag hides it (GarageBand, Logic). */
[[nodiscard]] bool isHostThatBreaksUnboundedDrags();

/** JUCE's value bubble on drag and on hover for any slider, anchored in its window. */
void enableValueBubble (juce::Slider& slider, bool on);

/** The toolkit's slider base: a typed-value field on double-click (or the accessibility
    "press" action), an optional value bubble, arrow-key changes reported as drags (so an
    attachment records each key press as one undo step) and the process-wide drag count.
    [message thread] */
class Slider : public juce::Slider,
               private juce::ComponentListener
{
public:
    Slider();
    ~Slider() override;

    std::function<void()> onValueEntered;
    std::function<void()> onShowMenu;
    bool valueBubbleEnabled = false;
    bool valueInputEnabled = true;

    void setValueBubbleEnabled (bool enabled);
    void updateValueBubble();
    void setValueInputEnabled (bool enabled) { valueInputEnabled = enabled; }
    [[nodiscard]] bool isValueInputEnabled() const noexcept { return valueInputEnabled; }

    /** The open (or last) value field; null before the first. */
    [[nodiscard]] InputFieldPopup* getValueInputPopup() const noexcept { return valueInputPopup.get(); }

    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    virtual void showValueInputPopup();

protected:
    SliderGestureCounter gestureCounter { *this };

private:
    void componentParentHierarchyChanged (juce::Component&) override;
    void commitTypedValue();

    std::unique_ptr<InputFieldPopup> valueInputPopup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Slider)
};
} // namespace qv_gui
