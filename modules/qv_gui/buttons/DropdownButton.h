#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv_gui
{
/** The dropdown chevron button ("dropdown"): white when on, light grey when hovered, grey otherwise. */
class DropdownButton : public juce::Button
{
public:
    DropdownButton() : juce::Button ("dropdown") {}

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};
} // namespace qv_gui
