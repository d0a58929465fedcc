#pragma once

#include "../sliders/TwoValueSlider.h"

#include <qv_vt/qv_vt.h>

#include <memory>

namespace qv_gui
{
/** Keeps a two-value slider and two float properties (lower and upper thumb) in step.
    Separate thumb ranges are given to the slider only when the two parameter ranges differ.
    [message thread] */
class ValueTreeTwoValueSliderAttachment : public juce::Slider::Listener
{
public:
    ValueTreeTwoValueSliderAttachment() = default;
    ValueTreeTwoValueSliderAttachment (juce::ValueTree& tree, std::weak_ptr<TwoValueSlider> slider,
                                       const qv_vt::FloatValueTreeParameter& lowerParameter,
                                       const qv_vt::FloatValueTreeParameter& upperParameter, juce::UndoManager* undoManager);
    ~ValueTreeTwoValueSliderAttachment() override;

    void attach (juce::ValueTree& tree, std::weak_ptr<TwoValueSlider> slider, const qv_vt::FloatValueTreeParameter& lowerParameter,
                 const qv_vt::FloatValueTreeParameter& upperParameter, juce::UndoManager* undoManager);
    void detach();

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

private:
    std::weak_ptr<TwoValueSlider> slider;
    std::unique_ptr<qv_vt::ValueTreePropertyAttachment> lowerBinding, upperBinding;
    juce::NormalisableRange<float> lowerRange, upperRange;

    JUCE_DECLARE_NON_COPYABLE (ValueTreeTwoValueSliderAttachment)
};
} // namespace qv_gui
