#pragma once

#include <qv_laf/qv_laf.h>

namespace bq2::theme
{
/** Dresses the JUCE components inside the product's widgets (text editors, popup menus,
    tooltips) in the palette and the product font. The editor owns one; the widgets that
    wrap JUCE components share a second. [message thread] */
class LookAndFeel : public qv_laf::QuorvaneLookAndFeel
{
public:
    LookAndFeel();

    juce::Font getTooltipFont() override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& name) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void preparePopupMenuWindow (juce::Component& window) override;
    int getPopupMenuBorderSize() override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    juce::TextLayout layoutTooltip (const juce::String& text);
};

/** Paints the window backdrop behind the component so that it lines up with the backdrop
    of the whole editor: neighbouring components show one seamless gradient. */
void paintEditorBackground (juce::Graphics& g, const juce::Component& component);
} // namespace bq2::theme
