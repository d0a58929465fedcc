#pragma once

#include <qv_laf/qv_laf.h>

namespace qv_gui
{
/** How one kind of popup button looks. */
struct PopupButtonStyle
{
    juce::Colour fill, fillHover, fillDown;
    juce::Colour border, borderActive;
    float borderWidth = 1.0f;
    juce::Colour text, textActive;
    int fontWeight = 500;
    int padding = 16;          // on each side of the text
    bool useMinWidth = true;   // never narrower than the popup's minimum button width
};

/** Every look of a ButtonPopup. A freshly made record holds plain values (transparent
    colours, JUCE's default font); product styles start from one and set what they need.
    getDefaultButtonPopupStyle() answers the toolkit's own dark style. */
struct ButtonPopupStyle
{
    juce::Colour backdropColour;
    juce::DropShadow outerShadow { juce::Colour (0x90000000), 4, {} };
    juce::DropShadow innerShadow { juce::Colour (0x90000000), 4, {} };
    juce::Colour panelColour, panelTopColour;
    float panelGradientHeight = 0.0f;
    juce::Colour borderColour;
    float cornerRadius = 12.0f;

    qv_laf::TextStyle headingStyle;
    qv_laf::TextStyle messageStyle;
    float messageLineSpacing = 4.0f;
    float paragraphSpacing = 0.0f;   // above 0: every line of the message is its own paragraph

    juce::Font linkFont;
    juce::Colour linkColour;
    bool linkAtBottom = false;
    bool showIcon = true;

    juce::Font noteFont, noteEmphasisFont;
    juce::Colour noteColour, noteEmphasisColour;
    float noteLineSpacing = 3.0f;
    bool noteBoxed = true;
    juce::Colour noteBoxFill, noteBoxBorder, noteIconColour;

    int width = 420;
    int paddingTop = 22;
    int paddingSide = 24;
    int paddingBottom = 20;
    int blockSpacing = 14;
    int buttonRowSpacing = 20;
    int buttonSpacing = 8;
    int groupGap = 16;

    PopupButtonStyle buttonStyles[3];   // by kind: 0 main, 1 secondary, 2 quiet
    float buttonCornerRadius = 7.0f;
    float buttonFontHeight = 13.0f;
    int minButtonWidth = 84;
    int buttonHeight = 32;
    float disabledAlpha = 0.4f;

    enum ToggleMode
    {
        toggleAsSwitch = 0,
        toggleAsLink = 1
    };
    int toggleMode = toggleAsSwitch;
    juce::Font toggleFont;
    juce::Colour toggleTextColour, toggleTextHoverColour;

    int closeButtonSize = 26;
    int closeButtonMargin = 14;
    float closeCrossSize = 9.0f;
    juce::Colour closeCrossColour, closeCrossHoverColour, closeHoverFill;

    /** The style of a button kind; kinds outside 0..2 look like kind 2. */
    const PopupButtonStyle& forKind (int kind) const noexcept { return buttonStyles[kind >= 0 && kind <= 2 ? kind : 2]; }
};

/** The toolkit's dark popup style, made once per process. */
const ButtonPopupStyle& getDefaultButtonPopupStyle();

/** Measures a text as the popup measures its buttons and links: the width of the first line
    of an unbounded layout, rounded up. */
int measureTextWidth (const juce::String& text, const juce::Font& font);
} // namespace qv_gui
