#pragma once

#include "ValueRange.h"

#include <Brisquel/ui/editor/hold/InteractionHold.h>
#include <Brisquel/ui/theme/motion/AnimatedValue.h>
#include <Brisquel/ui/widgets/base/Widget.h>

namespace bq2::widgets
{
class TextField;

/** The product's horizontal value slider: a title line over a thin track with a round thumb.
    Model updates glide; user changes (drag, keys, wheel, Alt-click reset, typed values,
    accessibility) are bracketed by gesture callbacks so the owner can make one undo step
    of each. [message thread] */
class Slider : public Widget
{
public:
    std::function<void()> onDisplayChange;
    std::function<void()> onGestureStart, onGestureEnd;
    std::function<void (double)> onChange;

    explicit Slider (const juce::String& title);
    ~Slider() override;

    /** The model's value, shown with a glide; no user callbacks. */
    void setValue (double newValue);
    void setValueImmediately (double newValue);
    /** The path of every user change: snapped, bracketed by a gesture unless one is running. */
    void setValueFromUser (double newValue);
    double getValue() const noexcept { return value; }

    void setRange (const ValueRange& newRange);
    const ValueRange& getRange() const noexcept { return range; }
    void setTitle (const juce::String& newTitle);
    void setShowsValueLine (bool shouldShow);
    void setValueColour (juce::Colour colour);
    void setFormatter (std::function<juce::String (double)> newFormatter);
    void setParser (std::function<std::optional<double> (const juce::String&)> newParser);

    juce::String getValueString() const;
    /** The shown value's text: the gliding value while the thumb glides. */
    juce::String getValueText() const;
    bool isGliding() const;
    bool isDragging() const noexcept { return dragging; }

    void resetToDefault();
    void startTyping();
    bool commitTypedText (const juce::String& text);
    void closeEditor();
    TextField* getTypingEditor() const noexcept { return typingEditor.get(); }

    /** Gestures forwarded by owners that route mouse events to the slider. */
    void beginDragAt (juce::Point<int> local);
    void dragTo (juce::Point<int> local);
    void endDrag();
    /** One wheel event; fine steps while Shift is held. */
    void applyWheel (const juce::MouseWheelDetails& wheel, bool fine);

    static constexpr int getPreferredHeight() { return 38; }
    static constexpr int getThumbSize() { return 18; }
    juce::Rectangle<int> trackArea() const;
    juce::Rectangle<float> thumbBounds() const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    void animatorChanged() override;
    void enablementChanged() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

private:
    struct Presses : juce::MouseListener
    {
        explicit Presses (Slider& s) : slider (s) {}
        void mouseDown (const juce::MouseEvent& e) override;
        Slider& slider;
        bool registered = false;
    };

    double valueAt (int x) const;
    double shownProportion() const;
    juce::String textOf (double v) const;
    bool wheelBelongsToScrollArea() const;
    void stepByDefault (double steps);
    /** Ends a running drag when the slider can no longer receive its mouse-up. */
    void cancelDragIfUnreachable();
    void setPresses (bool shouldListen);

    juce::String title;
    bool showsValueLine = true;
    ValueRange range;
    double value = 0.0;
    std::function<juce::String (double)> formatter;
    std::function<std::optional<double> (const juce::String&)> parser;
    juce::Colour valueColour;
    bool dragging = false, gestureActive = false;
    bq_ui::InteractionHold hold;
    float wheelRemainder = 0.0f;
    std::unique_ptr<motion::AnimatedValue> glide;
    std::unique_ptr<TextField> typingEditor;
    juce::String startText;
    std::unique_ptr<TextField> retiredEditor;
    Presses presses { *this };
};
} // namespace bq2::widgets
