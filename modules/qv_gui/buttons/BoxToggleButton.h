#pragma once

#include "TextButton.h"

namespace qv_gui
{
/** A check-box style toggle: a 16 x 16 rounded box (colour 0 off, 1 on) before the text,
    the pair centred in the button. */
class BoxToggleButton : public TextButton
{
public:
    enum ColourIds
    {
        boxOffColourId = 0,
        boxOnColourId = 1
    };

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** A box toggle with the text styles of a text button of that type (preset font 2). */
std::unique_ptr<BoxToggleButton> makeBoxToggleButton (int type);
} // namespace qv_gui
