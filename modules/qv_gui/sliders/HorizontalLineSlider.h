#pragma once

#include "../background/BackgroundComponent.h"
#include "Slider.h"

#include <qv_laf/qv_laf.h>

#include <memory>
#include <optional>

namespace qv_gui
{
/** A thin horizontal line with a round thumb and a label (optionally with the value under it)
    beside the line. */
class HorizontalLineSlider : public Slider
{
public:
    HorizontalLineSlider();
    ~HorizontalLineSlider() override;

    /** Bright label styles; kind 1 has an accent thumb and value. */
    [[nodiscard]] static std::shared_ptr<HorizontalLineSlider> create (int kind, bool withBackdrop);

    juce::String label;
    qv_laf::StateColours thumbColours, valueBarColours, trackColours, valueTextColours;
    qv_laf::StateTextStyles labelStyle;
    int thumbDiameter = 12;

    void setBackdropVisible (bool visible);
    [[nodiscard]] const BackgroundComponent* getBackdrop() const noexcept { return backdrop.get(); }
    void setShowValue (bool show);
    void setLabelOnLeft (bool onLeft);
    void setLabelWidth (std::optional<int> width);

    [[nodiscard]] juce::Rectangle<int> getLabelArea() const;
    [[nodiscard]] juce::Range<int> getLineSpan() const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    [[nodiscard]] juce::String labelText() const;
    [[nodiscard]] int labelWidthFor() const;
    [[nodiscard]] juce::MouseEvent mappedToLine (const juce::MouseEvent& e) const;

    bool labelOnLeft = true;
    bool showValue = false;
    std::optional<int> labelWidth;
    std::unique_ptr<BackgroundComponent> backdrop;
};
} // namespace qv_gui
