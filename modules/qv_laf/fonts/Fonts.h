#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qv_laf
{
/** The one font style: Inter, at any weight. */
constexpr int interStyle = 10;

/** A font on Inter. Style 10 is the only style: any other style answers getDefaultFont()
    whatever the other arguments. The weight picks the Inter instance (clamped into
    100..900), the height is in pixels, the tracking is the extra kerning factor.
    The font carries its typeface, so no look-and-feel is asked. */
[[nodiscard]] juce::Font getFont (int style, int weight, float height, bool italic, float tracking);

/** Style 10 at weight 400, height 12, upright, no tracking. */
[[nodiscard]] juce::Font getDefaultFont();

/** The five preset fonts on Noto Sans:
      0 Medium 22, 1 Regular 18, 2 Regular 16 (the standard body font), 3 Medium 14, 4 Medium 12.
    Any other preset answers getDefaultFont(). */
[[nodiscard]] juce::Font getPresetFont (int preset);

/** The standard body font (preset 2): popup-menu items, slider pop-ups, tooltips. */
constexpr int bodyFontPreset = 2;
} // namespace qv_laf
