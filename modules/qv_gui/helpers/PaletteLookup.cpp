#include "PaletteLookup.h"

namespace qv_gui
{
juce::Colour findPaletteColour (const juce::Component& component, qv_laf::ColourId id)
{
    auto& laf = component.getLookAndFeel();
    return laf.isColourSpecified (id) ? laf.findColour (id) : qv_laf::getColour (id);
}
} // namespace qv_gui
