#include "ThemeFonts.h"

#include <qv_laf/qv_laf.h>

namespace bq2::theme
{
juce::Font font (float size, int weight, float tracking, int variant)
{
    auto f = qv_laf::getFont (qv_laf::interStyle, weight, size, variant != 0, 0.0f);
    // The kerning factor is a share of the font's height, which the factory may choose
    // differently from the size asked for.
    if (tracking != 0.0f && f.getHeight() > 0.0f)
        f.setExtraKerningFactor (size * tracking / f.getHeight());
    return f;
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}
} // namespace bq2::theme
