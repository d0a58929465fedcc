#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <qv_laf/qv_laf.h>

namespace qv_gui
{
/** The look-and-feel's colour for a palette id as a component sees it: the component's
    look-and-feel when it specifies the id (so an enclosing look-and-feel can change it),
    else the palette's own value. */
[[nodiscard]] juce::Colour findPaletteColour (const juce::Component& component, qv_laf::ColourId id);
} // namespace qv_gui
