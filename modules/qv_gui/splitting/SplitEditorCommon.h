#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv_gui
{
/** The look the split editors' regions share: the band's gradient at the given opacity, the
    lowest 75 pixels fading into the background and, when selected, an outline of the left,
    top and right edges with rounded top corners. */
void paintSplitRegion (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour colour,
                       const juce::ColourGradient& fill, float opacity, bool selected, juce::Colour background);

/** The vertical gradient of a region's fill: transparent at 40 % of the height, the full colour
    from 68 % on to the bottom. */
[[nodiscard]] juce::ColourGradient makeSplitRegionGradient (juce::Colour colour, int height);

/** Places the regions' round buttons, 32 pixels square and 8 apart, in one row centred
    horizontally 16 pixels below the top. */
void placeSplitRegionButtons (juce::Rectangle<int> regionBounds, const juce::Array<juce::Component*>& buttons);

/** The lower-case character of a key, whether the window gave it as text or as a key code. */
[[nodiscard]] juce::juce_wchar splitEditorKeyCharacter (const juce::KeyPress& key);
} // namespace qv_gui
