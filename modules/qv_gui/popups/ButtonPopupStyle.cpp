/*
 * Fills one record with the toolkit's dark look and measures single-line text for the popup's
 * layout. Colours come from the qv_laf palette or are written out as ARGB values. Fields left
 * unset keep the defaults of the header. The finished record is handed out as a const reference,
 * so a caller that wants changes works on its own copy.
 */
#include "ButtonPopupStyle.h"

#include <cmath>

namespace qv_gui
{
namespace
{
juce::Font inter (int weight, float height)
{
    return qv_laf::getFont (qv_laf::interStyle, weight, height, false, 0.0f);
}

ButtonPopupStyle makeDefaultStyle()
{
    using namespace qv_laf;
    ButtonPopupStyle s;
    // The leading A8 is the alpha: 168 of 255, so about a third of the parent still shows through.
    s.backdropColour = juce::Colour (0xA8080808);
    s.outerShadow = { juce::Colours::black.withAlpha (0.55f), 48, { 0, 18 } };
    s.innerShadow = { juce::Colours::black.withAlpha (0.35f), 14, { 0, 4 } };
    s.panelColour = getColour (grey5);
    s.panelTopColour = juce::Colour (0xFF252525);
    s.panelGradientHeight = 56.0f;
    s.borderColour = juce::Colours::white.withAlpha (0.09f);
    s.headingStyle = { getColour (white), inter (600, 16.0f) };
    s.messageStyle = { getColour (grey1), inter (400, 13.0f) };
    s.linkFont = inter (400, 13.0f);
    s.linkFont.setUnderline (true);
    s.linkColour = getColour (white);
    s.noteFont = inter (400, 12.5f);
    s.noteEmphasisFont = inter (500, 12.5f);
    s.noteColour = getColour (grey1);
    s.noteEmphasisColour = getColour (white);
    s.noteBoxFill = getColour (grey6);
    s.noteBoxBorder = juce::Colour (0xFF2B2B2B);
    s.noteIconColour = getColour (grey2);

    auto& main = s.buttonStyles[0];
    main.fill = getColour (yellow);
    main.fillHover = juce::Colour (0xFFFFFF8F);
    main.fillDown = juce::Colour (0xFFE8E85C);
    main.border = main.borderActive = juce::Colours::transparentBlack;
    main.text = main.textActive = juce::Colour (0xFF121212);
    main.fontWeight = 600;

    auto& secondary = s.buttonStyles[1];
    secondary.fill = juce::Colour (0xFF2C2C2C);
    secondary.fillHover = juce::Colour (0xFF353535);
    secondary.fillDown = juce::Colour (0xFF3D3D3D);
    secondary.border = secondary.borderActive = juce::Colour (0xFF3A3A3A);
    secondary.text = secondary.textActive = getColour (white);
    secondary.fontWeight = 500;

    // Fill and border stay at the transparent default, which makes PopupButton::paintButton skip
    // both and draw only the text. Without a minimum width, a text 40 wide gives a button of 40 +
    // 2 * 8 = 56, not 84.
    auto& quiet = s.buttonStyles[2];
    quiet.text = getColour (grey2);
    quiet.textActive = getColour (white);
    quiet.fontWeight = 500;
    quiet.padding = 8;
    quiet.useMinWidth = false;

    s.toggleFont = inter (400, 12.0f);
    s.toggleTextColour = getColour (grey2);
    s.toggleTextHoverColour = getColour (grey1);
    s.closeCrossColour = getColour (grey3);
    s.closeCrossHoverColour = getColour (grey1);
    s.closeHoverFill = juce::Colour (0xFF2C2C2C);
    return s;
}
} // namespace

const ButtonPopupStyle& getDefaultButtonPopupStyle()
{
    // Built on the first call, so no font or palette is asked for during static initialisation.
    static const ButtonPopupStyle style = makeDefaultStyle();
    return style;
}

int measureTextWidth (const juce::String& text, const juce::Font& font)
{
    juce::AttributedString string;
    string.append (text, font);
    juce::TextLayout layout;
    // The width is practically unbounded, so text never wraps; only a line break in the text
    // itself starts a second line, and that line is not measured.
    layout.createLayout (string, 1.0e7f);
    // An empty text has no lines, and getLine (0) needs at least one.
    if (layout.getNumLines() == 0)
        return 0;
    // Rounding up keeps an integer-wide box from being narrower than its text: 41.2 becomes 42.
    return (int) std::ceil (layout.getLine (0).getLineBoundsX().getLength());
}
} // namespace qv_gui
