#pragma once

#include "ButtonBase.h"

namespace qv_gui
{
/** A round toggle with its text in the middle. */
class RoundButton : public ButtonBase
{
public:
    enum ColourIds
    {
        fillOnColourId = 0xEA459E,
        fillOffColourId = 0xEA459F,
        textOnColourId = 0xEA45A0,
        textOffColourId = 0xEA45A1,
        innerDiscColourId = 0xEA45A2
    };

    RoundButton();

    void setFont (const juce::Font& newFont) { font = newFont; }
    const juce::Font& getFont() const noexcept { return font; }

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::Font font;
};
} // namespace qv_gui
