#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv_laf
{
/** The base look-and-feel of the toolkit and of every product screen: JUCE's V4 look with
    the palette registered, Noto Sans as the default typeface, and its own popup menus,
    menu bar, text editors, bubbles, slider pop-ups and tooltips. The product's
    look-and-feels derive from it and replace single overrides as they need.
    [message thread] */
class QuorvaneLookAndFeel : public juce::LookAndFeel_V4
{
public:
    QuorvaneLookAndFeel();
    ~QuorvaneLookAndFeel() override;

    /** A process-wide instance, made on first use. */
    static QuorvaneLookAndFeel& getDefault();

    /** The component property that sets one text editor's outline thickness (default 2). */
    static const juce::Identifier editorOutlineThicknessProperty;   // "EDITOR_OUTLINE_THICKNESS"

    void setMaxTooltipWidth (int width) { maxTooltipWidth = width; }
    int getMaxTooltipWidth() const noexcept { return maxTooltipWidth; }
    int getTooltipPadding() const noexcept { return tooltipPadding; }

    /** Stores the registered palette ids with their values. */
    void registerPaletteColours();
    /** Stores JUCE's colour ids for sliders, popup menus, scroll bars, combo boxes and bubbles. */
    void applyDefaultJuceColours();

    /** The tooltip font: the body font (preset 2). */
    virtual juce::Font getTooltipFont();
    /** Where a tip box of that size goes in the parent area: centred on it (integer halving).
        Subclasses override it to place tooltips elsewhere. */
    virtual juce::Rectangle<int> placeTooltip (juce::Rectangle<int> tip, juce::Rectangle<int> parentArea);

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar, juce::MenuBarComponent&) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
    bool shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&) override;

    juce::Font getSliderPopupFont (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

protected:
    /** The tip text laid out as the tooltip shows it: the tooltip font, balanced lines no
        wider than maxTooltipWidth. */
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

    int maxTooltipWidth = 350;
    const int tooltipPadding = 16;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneLookAndFeel)
};
} // namespace qv_laf
