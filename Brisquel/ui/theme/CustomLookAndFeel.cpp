/*
 * Supplies JUCE's default look-and-feel from one lazily built instance that overrides the menu
 * font, the tooltip font and the tooltip position.
 */
#include "CustomLookAndFeel.h"

CustomLookAndFeel& CustomLookAndFeel::get()
{
    static CustomLookAndFeel instance;
    instance.setMaxTooltipWidth (500);
    return instance;
}

void CustomLookAndFeel::setAsDefault()
{
    // JUCE keeps only this pointer, so the object must live as long as it is the default; get()
    // returns a static.
    juce::LookAndFeel::setDefaultLookAndFeel (&get());
}

juce::Font CustomLookAndFeel::getTooltipFont()
{
    return qv_laf::getFont (qv_laf::interStyle, 400, 14.0f, false, 0.0f);
}

juce::Rectangle<int> CustomLookAndFeel::placeTooltip (juce::Rectangle<int> tip, juce::Rectangle<int> parentArea)
{
    // Centred horizontally, at the top of the area, the size kept.
    return juce::Justification (juce::Justification::horizontallyCentred | juce::Justification::top)
        .appliedToRectangle (tip, parentArea);
}

juce::Font CustomLookAndFeel::getPopupMenuFont()
{
    return qv_laf::getFont (qv_laf::interStyle, 400, 12.0f, false, 0.0f);
}
