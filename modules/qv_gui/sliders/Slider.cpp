/*
 * Gives sliders a typed-value field, a value bubble, arrow-key gestures, accessibility and a
 * process-wide count of drags. A double-click or the accessibility press opens the field; its
 * commit clamps the typed text into the range and sets the value, and its hide callback brings the
 * bubble back. The gesture counter hears drag starts and ends as a listener, so an arrow press,
 * sent as a short drag, is counted as well.
 */
#include "Slider.h"

#include "../text/TextEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <qv_laf/qv_laf.h>

namespace qv_gui
{
std::atomic<int> SliderGestureCounter::activeGestures { 0 };

SliderGestureCounter::SliderGestureCounter (juce::Slider& s)
    : slider (s)
{
    slider.addListener (this);
}

// A slider destroyed in the middle of a drag gets no end call, so its share of the count is given
// back here.
SliderGestureCounter::~SliderGestureCounter()
{
    slider.removeListener (this);
    if (counted)
        activeGestures.fetch_sub (1);
}

int SliderGestureCounter::getActiveGestureCount() noexcept
{
    return activeGestures.load();
}

// The flag makes each slider count once: two starts and one end take the total from 0 to 1, leave
// it at 1, then return it to 0.
void SliderGestureCounter::sliderDragStarted (juce::Slider*)
{
    if (! counted)
    {
        activeGestures.fetch_add (1);
        counted = true;
    }
}

void SliderGestureCounter::sliderDragEnded (juce::Slider*)
{
    // An end without a start (or a second end) never takes the count below 0.
    if (! counted)
        return;
    counted = false;
    activeGestures.fetch_sub (1);
}

namespace
{
// A slider without a parent is its own top-level component and can't hold its own bubble. Null
// makes JUCE put the bubble on the desktop instead.
juce::Component* bubbleParentOf (juce::Slider& slider)
{
    auto* top = slider.getTopLevelComponent();
    return top == &slider ? nullptr : top;
}
} // namespace

// In a range of 0 to 1, a typed 7 gives 1 and a typed -3 gives 0. Snapping to the interval is left
// to setValue().
double typedValueInRange (juce::Slider& slider, const juce::String& text)
{
    const auto typed = slider.getValueFromText (text);
    return typed < slider.getMinimum() ? slider.getMinimum() : juce::jmin (typed, slider.getMaximum());
}

bool isHostThatBreaksUnboundedDrags()
{
    const juce::PluginHostType host;
    return host.isGarageBand() || host.isLogic();
}

void enableValueBubble (juce::Slider& slider, bool on)
{
    slider.setPopupDisplayEnabled (on, on, on ? bubbleParentOf (slider) : nullptr, 2000);
}

Slider::Slider()
{
    // The slider listens to itself so that the bubble still follows a change of window when a
    // subclass, such as HorizontalBarSlider, overrides parentHierarchyChanged().
    addComponentListener (this);
}

Slider::~Slider()
{
    removeComponentListener (this);
    // The field's callbacks use this slider, so the field goes first, while the slider is still
    // whole.
    valueInputPopup.reset();
}

void Slider::setValueBubbleEnabled (bool enabled)
{
    valueBubbleEnabled = enabled;
    updateValueBubble();
}

void Slider::updateValueBubble()
{
    setPopupDisplayEnabled (valueBubbleEnabled, valueBubbleEnabled, bubbleParentOf (*this), 2000);
}

void Slider::componentParentHierarchyChanged (juce::Component&)
{
    updateValueBubble();
}

void Slider::mouseDoubleClick (const juce::MouseEvent&)
{
    showValueInputPopup();
}

bool Slider::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const bool arrow = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey
                       || code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;
    if (! arrow)
        return juce::Slider::keyPressed (key);

    // Each arrow press is a gesture of its own, so attachments record one undo step per press.
    ScopedDragNotification drag (*this);
    return juce::Slider::keyPressed (key);
}

void Slider::showValueInputPopup()
{
    const auto style = getSliderStyle();
    // Two-value styles have no single value to type.
    if (! valueInputEnabled || style == TwoValueHorizontal || style == TwoValueVertical)
        return;

    // A field still open restores the bubble as it goes, before this one remembers it.
    valueInputPopup.reset();
    const bool bubbleWas = valueBubbleEnabled;
    valueBubbleEnabled = false;
    updateValueBubble();

    // A slider 60 wide gets a field of 80, one of 100 keeps 100, and one of 300 gets 120.
    const int fieldWidth = juce::jlimit (80, 120, getWidth());
    auto editor = TextEditor::create();
    auto* editorPointer = editor.get();
    // The editor is moved away here, which is why its raw pointer was taken before. The closing
    // callback posts the reset instead of doing it at once, so the popup isn't destroyed inside
    // its own call; the SafePointer covers a slider deleted before the message arrives.
    valueInputPopup = std::make_unique<InputFieldPopup> (
        getTextFromValue (getValue()), *this, [this] { commitTypedValue(); },
        [this] { juce::MessageManager::callAsync ([safe = SafePointer<Slider> (this)] {
                     if (safe != nullptr)
                         safe->valueInputPopup.reset();
                 }); },
        fieldWidth, -1, std::move (editor));

    valueInputPopup->onHide = [this, bubbleWas]
    {
        valueBubbleEnabled = bubbleWas;
        updateValueBubble();
    };

    editorPointer->applyFontToAllText (qv_laf::getPresetFont (2), true);
    editorPointer->setJustification (juce::Justification::centred);
    valueInputPopup->show();
}

void Slider::commitTypedValue()
{
    if (valueInputPopup == nullptr)
        return;

    // The value changes at once but listeners hear of it later, so onValueEntered can run before
    // them. It also runs when the typed value equals the old one.
    const auto value = typedValueInRange (*this, valueInputPopup->getText());
    if (value != getValue())
        setValue (value, juce::sendNotificationAsync);

    if (onValueEntered)
        onValueEntered();
}

std::unique_ptr<juce::AccessibilityHandler> Slider::createAccessibilityHandler()
{
    struct ValueInterface : public juce::AccessibilityRangedNumericValueInterface
    {
        explicit ValueInterface (Slider& s) : slider (s) {}
        bool isReadOnly() const override { return ! slider.isEnabled(); }
        double getCurrentValue() const override { return slider.getValue(); }
        void setValue (double v) override { slider.setValue (v, juce::sendNotificationAsync); }
        AccessibleValueRange getRange() const override
        {
            // A continuous slider steps by a hundredth of its range, as JUCE's own handler does;
            // the arrow keys read their step from here.
            const auto interval = slider.getInterval();
            const auto step = interval != 0.0 ? interval : (slider.getMaximum() - slider.getMinimum()) * 0.01;
            return { { slider.getMinimum(), slider.getMaximum() }, step };
        }
        Slider& slider;
    };

    // The actions are picked when the handler is created: a menu callback set afterwards appears
    // once a new handler is made. The callback is tested again on use because it may have been
    // cleared since.
    juce::AccessibilityActions actions;
    if (onShowMenu)
        actions.addAction (juce::AccessibilityActionType::showMenu, [this] {
            if (onShowMenu)
                onShowMenu();
        });
    if (valueInputEnabled)
        actions.addAction (juce::AccessibilityActionType::press, [this] { showValueInputPopup(); });

    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::slider, std::move (actions),
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<ValueInterface> (*this) });
}
} // namespace qv_gui
