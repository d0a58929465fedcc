/*
 * Joins the two thumbs of one slider to two float properties, each with its own binding and range.
 * Attaching sets up a common range, optional thumb ranges and text functions, then loads both
 * values. Tree changes move one thumb at a time without notification, while a slider change snaps
 * and stores both. The ranges are kept as members because these later callbacks still need them.
 */
#include "ValueTreeTwoValueSliderAttachment.h"

namespace qv_gui
{
ValueTreeTwoValueSliderAttachment::ValueTreeTwoValueSliderAttachment (juce::ValueTree& tree, std::weak_ptr<TwoValueSlider> s,
                                                                      const qv_vt::FloatValueTreeParameter& lowerParameter,
                                                                      const qv_vt::FloatValueTreeParameter& upperParameter,
                                                                      juce::UndoManager* undoManager)
{
    attach (tree, std::move (s), lowerParameter, upperParameter, undoManager);
}

ValueTreeTwoValueSliderAttachment::~ValueTreeTwoValueSliderAttachment()
{
    if (auto s = slider.lock())
        s->removeListener (this);
}

void ValueTreeTwoValueSliderAttachment::detach()
{
    if (auto s = slider.lock())
    {
        s->removeListener (this);
        s->lowerTextFunction = nullptr;
        s->upperTextFunction = nullptr;
    }
    lowerBinding.reset();
    upperBinding.reset();
    slider.reset();
    // The ranges go back to their defaults with the bindings, so nothing of the old parameters
    // stays behind.
    lowerRange = {};
    upperRange = {};
}

void ValueTreeTwoValueSliderAttachment::attach (juce::ValueTree& tree, std::weak_ptr<TwoValueSlider> newSlider,
                                                const qv_vt::FloatValueTreeParameter& lowerParameter,
                                                const qv_vt::FloatValueTreeParameter& upperParameter,
                                                juce::UndoManager* undoManager)
{
    detach();
    lowerBinding = std::make_unique<qv_vt::ValueTreePropertyAttachment> (tree, lowerParameter, undoManager);
    upperBinding = std::make_unique<qv_vt::ValueTreePropertyAttachment> (tree, upperParameter, undoManager);
    lowerRange = lowerParameter.range;
    upperRange = upperParameter.range;
    slider = std::move (newSlider);

    auto s = slider.lock();
    if (s == nullptr)
        return;

    s->addListener (this);
    // The track runs from the lower range's start to the upper range's end: 0..50 and 30..100 give
    // 0..100. Interval and skew come from the lower range.
    s->setRange (lowerRange.start, upperRange.end, lowerRange.interval);
    s->setSkewFactor (lowerRange.skew, false);

    // Adapts a function taking a var to one taking a double. An empty function stays empty, since
    // a wrapper around it would look callable and throw when called.
    auto asDoubleFunction = [] (const qv_vt::ValueTreeParameter::ValueToText& f) -> std::function<juce::String (double)>
    {
        if (! f)
            return {};
        return [f] (double v) { return f (juce::var (v)); };
    };
    s->lowerTextFunction = asDoubleFunction (lowerParameter.valueToText);
    s->upperTextFunction = asDoubleFunction (upperParameter.valueToText);

    const bool rangesDiffer = lowerRange.start != upperRange.start || lowerRange.end != upperRange.end
                              || lowerRange.interval != upperRange.interval || lowerRange.skew != upperRange.skew;
    // jmax keeps each pair in order: a range with start 100 and end 50 is passed on as 100..100.
    if (rangesDiffer)
        s->setThumbRanges ({ lowerRange.start, juce::jmax (lowerRange.end, lowerRange.start) },
                           { upperRange.start, juce::jmax (upperRange.end, upperRange.start) }, lowerRange.interval,
                           lowerRange.skew);

    // Both thumbs are set in one call, so neither is held back by the other's old position. The
    // listener is already registered, so a notification here would write the values straight back.
    s->setMinAndMaxValues ((double) lowerBinding->getValue(), (double) upperBinding->getValue(), juce::dontSendNotification);

    lowerBinding->onChange = [this]
    {
        // The value is snapped by this thumb's own range, as the slider's track may be wider. The
        // final false means the other thumb is not pushed along.
        if (auto alive = slider.lock())
            alive->setMinValue (lowerRange.snapToLegalValue ((float) (double) lowerBinding->getValue()),
                                juce::dontSendNotification, false);
    };
    upperBinding->onChange = [this]
    {
        if (auto alive = slider.lock())
            alive->setMaxValue (upperRange.snapToLegalValue ((float) (double) upperBinding->getValue()),
                                juce::dontSendNotification, false);
    };
}

void ValueTreeTwoValueSliderAttachment::sliderValueChanged (juce::Slider*)
{
    auto s = slider.lock();
    if (s == nullptr || lowerBinding == nullptr || upperBinding == nullptr)
        return;

    // The callback does not say which thumb moved, so both are stored. On a plain range from 0
    // with interval 0.5, 3.3 becomes 3.5; a thumb at 20 under an upper range starting at 30 is
    // stored as 30.
    const float lower = lowerRange.snapToLegalValue ((float) s->getMinValue());
    const float upper = upperRange.snapToLegalValue ((float) s->getMaxValue());
    lowerBinding->setValue (juce::var (lower), false);
    upperBinding->setValue (juce::var (upper), false);
}

void ValueTreeTwoValueSliderAttachment::sliderDragStarted (juce::Slider*)
{
    // The gesture is opened on the lower binding alone, so sliderDragEnded has to close it on that
    // same binding.
    if (lowerBinding != nullptr)
        lowerBinding->beginGesture();
}

void ValueTreeTwoValueSliderAttachment::sliderDragEnded (juce::Slider*)
{
    if (lowerBinding != nullptr)
        lowerBinding->endGesture();
}
} // namespace qv_gui
