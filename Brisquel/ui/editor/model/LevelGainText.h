#pragma once

#include <juce_core/juce_core.h>

namespace bq_ui
{
/** The gain the level fix applies to the whole clip, signed, or empty (no switched-on level
    lane, or within ±0.05 dB): the Level pane's footer and the voice's badge both show it. */
juce::String levelGainText (bool levelOn, float gainDb);
} // namespace bq_ui
