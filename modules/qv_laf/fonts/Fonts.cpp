/*
 * Builds each font from a shared embedded typeface and then sets its height, with the style or
 * preset number choosing the typeface.
 */
#include "Fonts.h"

#include "Typefaces.h"

namespace qv_laf
{
namespace
{
juce::Font fontOn (const juce::Typeface::Ptr& typeface, float height)
{
    juce::Font font (typeface);
    font.setHeight (height);
    return font;
}
} // namespace

juce::Font getFont (int style, int weight, float height, bool italic, float tracking)
{
    // getDefaultFont calls back into this function with interStyle, which passes this test, so the
    // detour ends after one step. Any other style there would recurse without end.
    if (style != interStyle)
        return getDefaultFont();

    auto font = fontOn (getInterTypeface (weight, italic), height);
    font.setExtraKerningFactor (tracking);
    return font;
}

juce::Font getDefaultFont()
{
    return getFont (interStyle, 400, 12.0f, false, 0.0f);
}

juce::Font getPresetFont (int preset)
{
    switch (preset)
    {
        case 0:  return fontOn (getTypeface (notoSansMedium), 22.0f);
        case 1:  return fontOn (getTypeface (notoSansRegular), 18.0f);
        case 2:  return fontOn (getTypeface (notoSansRegular), 16.0f);
        case 3:  return fontOn (getTypeface (notoSansMedium), 14.0f);
        case 4:  return fontOn (getTypeface (notoSansMedium), 12.0f);
        default: return getDefaultFont();
    }
}
} // namespace qv_laf
