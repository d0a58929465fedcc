#pragma once

#include "Slider.h"

#include <qv_laf/qv_laf.h>

#include <memory>

namespace qv_gui
{
/** A value shown only as text (prefix, value, suffix, each in a three-state style) and
    changed by dragging up and down. */
class TextSlider : public Slider
{
public:
    TextSlider();

    /** Prefix in grey 7446/7445/7444 and preset font 2; the value in the given colour. */
    [[nodiscard]] static std::shared_ptr<TextSlider> create (juce::Colour valueColour);
    [[nodiscard]] static std::shared_ptr<TextSlider> create (juce::Colour valueColour, const juce::Font& font);
    /** Kind 1 accent, 2 green accent, 3 error red, anything else white. */
    [[nodiscard]] static std::shared_ptr<TextSlider> create (int kind);

    juce::String prefix, suffix;
    qv_laf::StateTextStyles prefixStyle, valueStyle, suffixStyle;
    int fixedValueWidth = 0;

    void setJustification (int justificationFlags) { justification = juce::Justification (justificationFlags); }
    [[nodiscard]] juce::Justification getJustification() const noexcept { return justification; }

    [[nodiscard]] int getIdealWidth() const;
    [[nodiscard]] int getMaxWidth() const;
    [[nodiscard]] int getWidestValueTextWidth() const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

protected:
    [[nodiscard]] juce::String valueText (double value) const;
    /** Prefix, value text and suffix in the current state's styles. */
    [[nodiscard]] juce::AttributedString makeText() const;
    /** Applies the colours and fonts of the creation functions to this slider. */
    void styleWith (juce::Colour valueColour, const juce::Font& font);

    juce::Justification justification = juce::Justification::centred;
};

/** A text slider with a small down-pointing triangle before its text. */
class TextSliderWithDropdownArrow : public TextSlider
{
public:
    [[nodiscard]] static std::shared_ptr<TextSliderWithDropdownArrow> create (juce::Colour valueColour);
    [[nodiscard]] static std::shared_ptr<TextSliderWithDropdownArrow> create (juce::Colour valueColour, const juce::Font& font);
    [[nodiscard]] static std::shared_ptr<TextSliderWithDropdownArrow> create (int kind);

    float arrowSize = 12.0f;

    void paint (juce::Graphics&) override;

private:
    void copyStylesFrom (const TextSlider& other);
};
} // namespace qv_gui
