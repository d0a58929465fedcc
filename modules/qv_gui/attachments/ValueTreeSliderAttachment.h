#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <qv_vt/qv_vt.h>

#include <memory>

namespace qv_gui
{
/** Keeps any slider and a float property of a tree in step; one drag is one undo step.
    The slider maps, skews and snaps exactly as the parameter's range does. [message thread] */
class ValueTreeSliderAttachment : public juce::Slider::Listener
{
public:
    ValueTreeSliderAttachment() = default;
    ValueTreeSliderAttachment (juce::ValueTree& tree, std::weak_ptr<juce::Slider> slider,
                               const qv_vt::FloatValueTreeParameter& parameter, juce::UndoManager* undoManager);
    ~ValueTreeSliderAttachment() override;

    void attach (juce::ValueTree& tree, std::weak_ptr<juce::Slider> slider, const qv_vt::FloatValueTreeParameter& parameter,
                 juce::UndoManager* undoManager);
    void detach();

    /** Gives the slider the float range's mapping, with float precision; null is ignored. */
    static void setSliderRange (juce::Slider* slider, juce::NormalisableRange<float> range);

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

private:
    std::weak_ptr<juce::Slider> slider;
    std::unique_ptr<qv_vt::ValueTreePropertyAttachment> binding;

    JUCE_DECLARE_NON_COPYABLE (ValueTreeSliderAttachment)
};
} // namespace qv_gui
