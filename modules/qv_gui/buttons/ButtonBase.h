#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv_gui
{
/** The common base of the toolkit's own buttons: a JUCE button that paints nothing itself. */
class ButtonBase : public juce::Button
{
public:
    ButtonBase() : juce::Button ({}) {}

    void paintButton (juce::Graphics&, bool, bool) override {}
};
} // namespace qv_gui
