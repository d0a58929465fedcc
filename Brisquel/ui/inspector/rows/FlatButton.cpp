/*
 * Measures and draws a single line of text with an optional icon on either side. Measuring and
 * painting add up the same gaps and icon widths, so a button as wide as it asks to be shows its
 * text whole, while a narrower one gives up text before icons.
 */
#include "FlatButton.h"

#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>

#include <cmath>

namespace bq_ui::inspector
{
FlatButton::FlatButton (const juce::String& t, FlatButtonStyle s) : text (t), style (std::move (s))
{
    setTitle (text);
}

void FlatButton::setText (const juce::String& newText)
{
    if (newText == text)
        return;
    text = newText;
    setTitle (text);
    // Only repaints: the bounds stay as they are, so the owner has to lay the button out again if
    // the new text needs another width.
    repaint();
}

int FlatButton::getPreferredWidth() const
{
    float w = bq2::theme::textWidth (style.font, text);
    if (style.leadingIcon)
        w += style.gap + style.iconWidth;
    if (style.trailingIcon)
        w += style.gap + style.iconWidth;
    return (int) std::ceil (w);
}

void FlatButton::paint (juce::Graphics& g)
{
    const bool highlighted = isHovered() || isSelected();
    const auto textColour = highlighted ? style.highlightColour : style.colour;
    auto iconColour = style.useIconColour ? style.iconColour : textColour;
    if (! highlighted)
        iconColour = iconColour.withMultipliedAlpha (style.idleAlpha);

    auto r = getLocalBounds().toFloat();
    if (! isEnabled())
        g.setOpacity (0.5f);

    float x = 0.0f;
    const auto iconBox = [&] (float left)
    { return juce::Rectangle<float> (left, (r.getHeight() - style.iconHeight) * 0.5f, style.iconWidth, style.iconHeight); };
    if (style.leadingIcon)
    {
        bq2::icons::draw (g, *style.leadingIcon, iconBox (x), iconColour);
        x += style.iconWidth + style.gap;
    }
    const float trailingRoom = style.trailingIcon ? style.gap + style.iconWidth : 0.0f;
    // The text takes what the icons leave. With a text 30.2 wide and two icons of the default
    // size, the preferred width is 30.2 + 14 + 14, rounded up to 59; here 59 - 14 - 14 leaves 31,
    // just the rounded text. The lower limit of 0 keeps a very narrow button from getting a
    // negative text width.
    const float textW = juce::jmin (std::ceil (bq2::theme::textWidth (style.font, text)), juce::jmax (0.0f, r.getWidth() - x - trailingRoom));
    g.setColour (isEnabled() ? textColour : textColour.withMultipliedAlpha (0.5f));
    g.setFont (style.font);
    g.drawText (text, juce::Rectangle<float> (x, 0.0f, textW, r.getHeight()), juce::Justification::centredLeft, true);
    if (style.trailingIcon)
        bq2::icons::draw (g, *style.trailingIcon, iconBox (x + textW + style.gap), iconColour);

    paintFocusRing (g, r, 5.0f);
}
} // namespace bq_ui::inspector
