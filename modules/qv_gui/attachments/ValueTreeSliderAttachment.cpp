/*
 * Couples a slider to a float property. Attaching gives the slider the parameter's range, text
 * conversions and default, then loads the stored value and starts listening. After that, tree
 * changes move the slider through onChange, slider changes are written to the binding, and the
 * drag callbacks bracket those writes in a gesture.
 */
#include "ValueTreeSliderAttachment.h"

namespace qv_gui
{
ValueTreeSliderAttachment::ValueTreeSliderAttachment (juce::ValueTree& tree, std::weak_ptr<juce::Slider> s,
                                                      const qv_vt::FloatValueTreeParameter& parameter,
                                                      juce::UndoManager* undoManager)
{
    attach (tree, std::move (s), parameter, undoManager);
}

ValueTreeSliderAttachment::~ValueTreeSliderAttachment()
{
    if (auto s = slider.lock())
        s->removeListener (this);
}

void ValueTreeSliderAttachment::detach()
{
    if (auto s = slider.lock())
    {
        // The text functions came from the old parameter, so they are dropped with the listener;
        // the range and the double-click value stay on the slider.
        s->removeListener (this);
        s->textFromValueFunction = nullptr;
        s->valueFromTextFunction = nullptr;
    }
    binding.reset();
    slider.reset();
}

void ValueTreeSliderAttachment::setSliderRange (juce::Slider* s, juce::NormalisableRange<float> range)
{
    if (s == nullptr)
        return;

    // Each conversion works on its own copy with the bounds the slider passes in, so that
    // skew, custom conversions and snapping are the parameter's own.
    auto withBounds = [range] (double start, double end)
    {
        // The range is captured by value, so the slider's mapping does not depend on the parameter
        // staying alive.
        auto copy = range;
        copy.start = (float) start;
        copy.end = (float) end;
        return copy;
    };
    // The slider works in doubles and the parameter in floats, so each conversion casts on the way
    // in and out. The clamp keeps rounding from yielding a proportion just outside 0..1.
    juce::NormalisableRange<double> mapping (
        (double) range.start, (double) range.end,
        [withBounds] (double start, double end, double proportion)
        { return (double) withBounds (start, end).convertFrom0to1 ((float) proportion); },
        [withBounds] (double start, double end, double value)
        { return (double) juce::jlimit (0.0f, 1.0f, withBounds (start, end).convertTo0to1 ((float) value)); },
        [withBounds] (double start, double end, double value)
        { return (double) withBounds (start, end).snapToLegalValue ((float) value); });
    // With conversion functions set, the range uses those instead of its skew, so copying the skew
    // does not apply it twice. The slider also reads the interval to choose its decimal places.
    mapping.interval = range.interval;
    mapping.skew = range.skew;
    mapping.symmetricSkew = range.symmetricSkew;

    s->setNormalisableRange (mapping);
    s->repaint();
}

void ValueTreeSliderAttachment::attach (juce::ValueTree& tree, std::weak_ptr<juce::Slider> newSlider,
                                        const qv_vt::FloatValueTreeParameter& parameter, juce::UndoManager* undoManager)
{
    detach();
    binding = std::make_unique<qv_vt::ValueTreePropertyAttachment> (tree, parameter, undoManager);
    slider = std::move (newSlider);

    auto s = slider.lock();
    if (s == nullptr)
        return;

    // The range must come before the value: a stored 500 would be cut to 10 by a plain JUCE
    // slider's initial 0..10 range.
    setSliderRange (s.get(), parameter.range);
    // A double-click, or a single click with alt held, restores the default.
    s->setDoubleClickReturnValue (true, (double) parameter.defaultValue, juce::ModifierKeys::altModifier);
    if (parameter.textToValue)
        s->valueFromTextFunction = [f = parameter.textToValue] (const juce::String& text) { return (double) f (text); };
    if (parameter.valueToText)
        s->textFromValueFunction = [f = parameter.valueToText] (double value) { return f (juce::var (value)); };
    // Our listener is not registered yet, so this tells the slider's other listeners without
    // writing the value back to the tree.
    s->setValue ((double) binding->getValue(), juce::sendNotificationSync);

    binding->onChange = [this]
    {
        // This does reach sliderValueChanged and writes back once; a slider stays quiet when its
        // value is unchanged, which ends the round trip.
        if (auto alive = slider.lock())
            alive->setValue ((double) binding->getValue(), juce::sendNotificationSync);
    };
    s->addListener (this);
}

void ValueTreeSliderAttachment::sliderValueChanged (juce::Slider*)
{
    if (auto s = slider.lock(); s != nullptr && binding != nullptr)
        binding->setValue (juce::var ((float) s->getValue()), false);
}

void ValueTreeSliderAttachment::sliderDragStarted (juce::Slider*)
{
    if (binding != nullptr)
        binding->beginGesture();
}

void ValueTreeSliderAttachment::sliderDragEnded (juce::Slider*)
{
    if (binding != nullptr)
        binding->endGesture();
}
} // namespace qv_gui
