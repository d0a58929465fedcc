#pragma once

#include "../background/BackgroundComponent.h"
#include "Slider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qv_gui
{
/** A horizontal bar that fills from an origin to the value over a shadowed backdrop; it can
    be bound to a host parameter. The backdrop's target lives in the slider's parent, right
    behind the slider, so the shadow lies under the track. */
class HorizontalBarSlider : public Slider
{
public:
    HorizontalBarSlider();
    ~HorizontalBarSlider() override;

    /** No state or an empty id removes the attachment. With originAtDefault the fill starts
        at the parameter's default. */
    void attachToParameter (const juce::String& parameterId, juce::AudioProcessorValueTreeState* state, bool originAtDefault);
    [[nodiscard]] bool isAttached() const noexcept { return parameterAttachment != nullptr; }

    void setOrigin (double proportion);
    [[nodiscard]] double getOrigin() const noexcept { return origin; }
    void setOutlineGradients (juce::ColourGradient normal, juce::ColourGradient hover, juce::ColourGradient pressed);
    void setFillGradient (juce::ColourGradient gradient);
    void setCornerSize (float size) { cornerSize = size; }
    [[nodiscard]] float getCornerSize() const noexcept { return cornerSize; }
    void setBackgroundVisible (bool visible);
    [[nodiscard]] juce::Component& getBackgroundArea() noexcept { return backgroundArea; }
    [[nodiscard]] const BackgroundComponent& getBackground() const noexcept { return backdrop; }
    /** The track in local coordinates. */
    [[nodiscard]] juce::Rectangle<float> getTrack() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void moved() override;
    void parentHierarchyChanged() override;
    void valueChanged() override;

private:
    void placeBackgroundArea();
    void stretchOutlineGradients();
    void updateFillGradient();

    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> parameterAttachment;
    BackgroundComponent backdrop { 17 };
    juce::ColourGradient outlineNormal, outlineHover, outlinePressed, fillGradient;
    juce::Component backgroundArea;
    float cornerSize = 5.0f;
    double origin = 0.0;
    int thumbWidth = 8;
};
} // namespace qv_gui
