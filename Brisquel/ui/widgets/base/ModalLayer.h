#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace bq2::widgets
{
/** The layer a dialog sits on. Inside it Space activates a focused button as Return does;
    everywhere else Space belongs to the transport. */
class ModalLayer : public juce::Component
{
};
} // namespace bq2::widgets
