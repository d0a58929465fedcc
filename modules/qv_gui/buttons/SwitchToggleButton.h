#pragma once

#include "SmoothButtonValue.h"
#include "TextButton.h"

#include <optional>

namespace qv_gui
{
/** An animated switch beside the text. Colour ids: 0 knob off, 1 knob on, 2 track off,
    3 track on, 4 rim off, 5 rim off hovered, 6 rim on, 7 rim on hovered (style 1 uses 4 and
    5 for the rim in both states). */
class SwitchToggleButton : public TextButton
{
public:
    SwitchToggleButton();

    void setSwitchStyle (int style, float width, float height);
    void setSwitchFirst (bool first);
    void setSwitchOffset (int offset);

    int getSwitchStyle() const noexcept { return switchStyle; }
    float getKnobPosition() const noexcept { return knob.getValue(); }
    SmoothButtonValue& getKnobAnimation() noexcept { return knob; }

    struct Layout
    {
        juce::Rectangle<float> switchArea, textArea;
    };
    /** Where the switch and the text go in the button. */
    Layout computeLayout() const;

    virtual void drawSwitch (juce::Graphics&, juce::Rectangle<float> area);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    SmoothButtonValue knob { 30 };
    int switchStyle = 0;
    bool switchFirst = false;
    int switchOffset = 0;
    float switchWidth = 29.0f;
    float switchHeight = 16.0f;
};

/** A switch coloured from the accent: the dim text styles of the font (or, without one, those
    of a plain dim text button in preset font 2); with a backdrop (fill 7449, outline 7448). */
std::unique_ptr<SwitchToggleButton> makeSwitchToggleButton (juce::Colour accent, bool withBackdrop,
                                                            std::optional<juce::Font> font = {});
} // namespace qv_gui
