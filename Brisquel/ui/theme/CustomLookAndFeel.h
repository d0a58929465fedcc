#pragma once

#include <qv_laf/qv_laf.h>

/** JUCE's default look-and-feel while an editor exists: the toolkit look with the product's
    font sizes and wide tooltips placed at the top of their area. One instance per process. */
class CustomLookAndFeel : public qv_laf::QuorvaneLookAndFeel
{
public:
    /** The instance, made on first call; every call sets its tooltip width to 500 pixels. */
    static CustomLookAndFeel& get();
    /** Makes the instance JUCE's default look-and-feel. */
    static void setAsDefault();

    juce::Font getTooltipFont() override;
    juce::Rectangle<int> placeTooltip (juce::Rectangle<int> tip, juce::Rectangle<int> parentArea) override;
    juce::Font getPopupMenuFont() override;
};
