#pragma once

#include "../sliders/TextSlider.h"

#include <memory>
#include <vector>

namespace qv_gui
{
/** A title over a row of text sliders laid out side by side by the widths of their texts,
    which follow every value change. Alignment 0 left, 1 right, anything else centred. */
class MultiTextSliderComponent : public juce::Component,
                                 private juce::Slider::Listener
{
public:
    MultiTextSliderComponent (const juce::String& title, const juce::Font& font, int alignment);
    ~MultiTextSliderComponent() override;

    void addSlider (std::shared_ptr<TextSlider> slider);
    void setAlignment (int alignment);
    [[nodiscard]] juce::Label& getTitleLabel() noexcept { return *titleLabel; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void sliderValueChanged (juce::Slider*) override { layoutSliders(); }
    void layoutSliders();
    void applyJustification();

    std::vector<std::shared_ptr<TextSlider>> sliders;
    std::unique_ptr<juce::Label> titleLabel;
    juce::Font font;
    int rowHeight;
    int alignment;
};
} // namespace qv_gui
