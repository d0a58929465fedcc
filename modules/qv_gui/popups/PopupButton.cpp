/*
 * Measures and paints one button from a style record that may be shared with others; the kind
 * picks the entry to use. Measuring and painting both take their font from getFont(), so the
 * preferred width fits the drawn text. Focus changes go to focusMark, which paintButton consults
 * for the ring.
 */
#include "PopupButton.h"

namespace qv_gui
{
PopupButton::PopupButton (const juce::String& buttonText, int k)
    : juce::Button (buttonText), kind (k), style (std::make_shared<ButtonPopupStyle> (getDefaultButtonPopupStyle()))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PopupButton::setStyle (std::shared_ptr<const ButtonPopupStyle> newStyle)
{
    // The constructor sets a style and null is ignored here, so the other methods can dereference
    // style unchecked.
    if (newStyle == nullptr)
        return;
    style = std::move (newStyle);
    repaint();
}

juce::Font PopupButton::getFont() const
{
    return qv_laf::getFont (qv_laf::interStyle, style->forKind (kind).fontWeight, style->buttonFontHeight, false, 0.0f);
}

int PopupButton::getPreferredWidth (int minimumWidth) const
{
    const auto& kindStyle = style->forKind (kind);
    // With a text 50 wide and a minimum of 84, padding 16 gives 82, raised to 84; the default
    // quiet kind with padding 8 gives 66 and stays there.
    const int natural = measureTextWidth (getButtonText(), getFont()) + 2 * kindStyle.padding;
    return kindStyle.useMinWidth ? juce::jmax (minimumWidth, natural) : natural;
}

void PopupButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& s = style->forKind (kind);
    const float alpha = isEnabled() ? 1.0f : style->disabledAlpha;
    const auto bounds = getLocalBounds().toFloat();
    const float radius = style->buttonCornerRadius;

    // The resting fill decides for all states: if it is transparent, the hover and down fills are
    // not drawn either.
    if (! s.fill.isTransparent())
    {
        // A pressed button is usually highlighted too, so down is tested first.
        const auto fill = down ? s.fillDown : highlighted ? s.fillHover : s.fill;
        g.setColour (fill.withMultipliedAlpha (alpha));
        g.fillRoundedRectangle (bounds, radius);
    }

    if (! s.border.isTransparent())
    {
        const auto border = highlighted || down ? s.borderActive : s.border;
        g.setColour (border.withMultipliedAlpha (alpha));
        // A stroke is centred on its path; moving in by half its width keeps the outer half from
        // being clipped at the button's edge.
        g.drawRoundedRectangle (bounds.reduced (s.borderWidth * 0.5f), radius, s.borderWidth);
    }

    const auto textColour = (highlighted || down ? s.textActive : s.text).withMultipliedAlpha (alpha);
    g.setColour (textColour);
    g.setFont (getFont());
    g.drawText (getButtonText(), bounds, juce::Justification::centred, false);

    // In the text's colour, inside the edge: dark on the accent fill, light on the grey one.
    if (isFocusShown())
        g.drawRoundedRectangle (bounds.reduced (2.0f), juce::jmax (radius - 2.0f, 0.0f), 1.5f);
}

void PopupButton::focusGained (FocusChangeType cause)
{
    // The mark must hear of the change before the repaint, which reads it through isFocusShown().
    focusMark.focusChanged (cause, true);
    juce::Button::focusGained (cause);
    repaint();
}

void PopupButton::focusLost (FocusChangeType cause)
{
    focusMark.focusChanged (cause, false);
    juce::Button::focusLost (cause);
    repaint();
}
} // namespace qv_gui
