/*
 * Implements the push buttons: click handling, the colours of each state, and the layout and
 * painting of text and icon buttons. Mouse release, activation key and accessibility actions all
 * end in click(), which holds the enabled check. The setters for content and look store a value
 * and repaint but leave the size alone, so an owner that wants the width to follow new content
 * applies getPreferredWidth() again. Measuring and painting share extrasWidth() and the same font
 * height, and the truncation tooltip relies on the two agreeing.
 */
#include "Buttons.h"

#include "ToggleAccessibility.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>

namespace bq2::widgets
{
using theme::Palette;

namespace
{
constexpr float cornerRadius = 5.0f;
constexpr float iconGap = 7.0f;

float iconWidth (std::optional<icons::Id> icon)
{
    return icon.has_value() ? icons::entry (*icon).viewWidth : 0.0f;
}
} // namespace

void ButtonBase::click()
{
    if (isEnabled() && onClick != nullptr)
        onClick();
}

void ButtonBase::setSelected (bool shouldBeSelected)
{
    // An unchanged value ends here, without a repaint or an accessibility event. onClick is not
    // called on this path, so a click callback can set the selection without calling itself again.
    if (selected == shouldBeSelected)
        return;
    selected = shouldBeSelected;
    repaint();
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

void ButtonBase::mouseUp (const juce::MouseEvent& e)
{
    if (releasedInside (e))
        click();
}

bool ButtonBase::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled() || ! isActivationKey (key))
        return false;
    // The key counts as handled even when onClick is empty, because click() does nothing in that
    // case and true is still returned.
    click();
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> ButtonBase::createAccessibilityHandler()
{
    const auto role = selected ? juce::AccessibilityRole::toggleButton : juce::AccessibilityRole::button;
    return std::make_unique<ToggleAccessibility> (
        *this, role, [this] { return selected; }, [this] { click(); }, selected);
}

ButtonStyle buttonStyle (int kind, bool hovered, bool pressed, bool selected)
{
    const bool active = hovered || pressed || selected;
    const auto plainText = pressed ? Palette::textSecondary : Palette::text;
    switch (kind)
    {
        case 1:
            // Pressed outranks hovered and selected: the border has alpha 1.0 while pressed, 0.8
            // when hovered or selected, and 0.5 at rest.
            return { juce::Colours::transparentBlack,
                     Palette::accent.withMultipliedAlpha (pressed ? 1.0f : (hovered || selected) ? 0.8f : 0.5f),
                     2.0f, Palette::accent, 500 };
        case 2:
            // Pressing drops the hover colour again, which is the visible feedback here. The
            // border width of 0 makes Button::paint skip the outline.
            return { hovered && ! pressed ? Palette::accentHover : Palette::accent, juce::Colours::transparentBlack,
                     0.0f, Palette::textOnAccent, 600 };
        case 3:
            return { juce::Colours::transparentBlack, active ? Palette::textMuted : Palette::lineControl, 1.0f,
                     plainText, 500 };
        case 4:
            return { Palette::panel, active ? Palette::textMuted : Palette::line, 1.0f, plainText, 500 };
        default:
            return { Palette::raised, active ? Palette::textMuted : Palette::lineControl, 1.0f, plainText, 500 };
    }
}

Button::Button (const juce::String& label, int buttonKind) : text (label), kind (buttonKind)
{
    setTitle (text);
    // The kind is already set at this point, so the width is measured with the right font weight.
    // Icons, prefix and text style are still empty and do not count towards it.
    setSize (getPreferredWidth(), 30);
}

juce::String Button::accessibleTitle() const
{
    return prefix.isEmpty() ? text : prefix + " " + text;
}

void Button::updateTitleAndTooltip()
{
    setTitle (accessibleTitle());
    updateTooltip();
    repaint();
}

void Button::setText (const juce::String& newText)
{
    if (newText == text)
        return;
    text = newText;
    updateTitleAndTooltip();
}

void Button::setPrefix (const juce::String& newPrefix)
{
    prefix = newPrefix;
    updateTitleAndTooltip();
}

void Button::setKind (int newKind)
{
    kind = newKind;
    repaint();
}

void Button::setLeadingIcon (std::optional<icons::Id> icon)
{
    leadingIcon = icon;
    repaint();
}

void Button::setTrailingIcon (std::optional<icons::Id> icon)
{
    trailingIcon = icon;
    repaint();
}

void Button::setTextStyle (std::optional<TextStyle> style)
{
    textStyle = style;
    repaint();
}

void Button::setPadding (int newPadding)
{
    padding = newPadding;
    updateTooltip();
    repaint();
}

int Button::weight() const
{
    if (textStyle.has_value())
        return textStyle->weight;
    // Must match the font weights in buttonStyle(), which paint() draws with; otherwise the
    // measured width and the painted width drift apart.
    return kind == 2 ? 600 : 500;
}

float Button::extrasWidth (const juce::Font& font) const
{
    // Each extra that is present brings its own gap towards the text, so an icon 14 wide adds 21.
    // The font matters only for the prefix.
    float extras = 0.0f;
    if (leadingIcon.has_value())
        extras += iconWidth (leadingIcon) + iconGap;
    if (prefix.isNotEmpty())
        extras += theme::textWidth (font, prefix) + iconGap;
    if (trailingIcon.has_value())
        extras += iconWidth (trailingIcon) + iconGap;
    return extras;
}

int Button::getPreferredWidth() const
{
    const auto font = theme::font (12.0f, weight());
    // Rounds the content up before adding the padding on both sides: a text 40.2 wide with a
    // prefix 20 wide gives 67.2, so 68, and 92 with the default padding of 12.
    return (int) std::ceil (theme::textWidth (font, text) + extrasWidth (font)) + 2 * padding;
}

void Button::setTooltip (const juce::String& newTooltip)
{
    explicitTooltip = newTooltip;
    updateTooltip();
}

void Button::updateTooltip()
{
    // The owner's tooltip wins even when the text is cut off. The check depends on width, text,
    // prefix and padding, which is why changes to those come through here.
    const auto tip = explicitTooltip.isEmpty() && getWidth() < getPreferredWidth() ? accessibleTitle()
                                                                                   : explicitTooltip;
    // Calls the base version explicitly: Button's own setTooltip() would overwrite explicitTooltip
    // and call this method again without end.
    ButtonBase::setTooltip (tip);
}

void Button::resized()
{
    updateTooltip();
}

void Button::paint (juce::Graphics& g)
{
    DisabledAlpha fade (g, *this);
    const auto b = getLocalBounds().toFloat();
    const auto style = buttonStyle (kind, isHovered(), isPressed(), selected);

    if (! style.background.isTransparent())
    {
        g.setColour (style.background);
        g.fillRoundedRectangle (b, cornerRadius);
    }
    if (style.borderWidth > 0.0f)
        drawSnappedOutline (g, *this, b, cornerRadius, style.border, style.borderWidth);

    const auto textColour = textStyle.has_value() ? textStyle->colour : style.text;
    const auto font = theme::font (12.0f, textStyle.has_value() ? textStyle->weight : style.fontWeight);
    const float h = b.getHeight();
    // Content is centred when it fits and cut to the padded width when it does not. With a width
    // of 100 and padding 12, content of 60 starts at 20, while content of 90 is cut to 76 and
    // starts at 12.
    const float c = juce::jmin (theme::textWidth (font, text) + extrasWidth (font), b.getWidth() - 2.0f * padding);
    float x = (b.getWidth() - c) / 2.0f;
    // The width still to be handed out. Each part takes at most this much, so it never falls below
    // zero, and the order of the blocks decides who gets room first: icons, then prefix, then
    // text.
    float rest = juce::jmax (c, 0.0f);

    if (leadingIcon.has_value())
    {
        const float w = juce::jmin (rest, iconWidth (leadingIcon));
        icons::draw (g, *leadingIcon, { x, 0.0f, w, h }, textColour);
        rest -= w;
        const float gap = juce::jmin (rest, iconGap);
        x += w + gap;
        rest -= gap;
    }
    if (trailingIcon.has_value())
    {
        const float w = juce::jmin (rest, iconWidth (trailingIcon));
        // Sits at the right end of the remaining span, so only rest shrinks and x stays where the
        // prefix or text will start.
        icons::draw (g, *trailingIcon, { x + rest - w, 0.0f, w, h }, textColour);
        rest -= w;
        rest -= juce::jmin (rest, iconGap);
    }
    if (prefix.isNotEmpty())
    {
        const float w = juce::jmin (theme::textWidth (font, prefix), rest);
        drawText (g, prefix, { x, 0.0f, w, h }, font, Palette::textMuted, juce::Justification::centredLeft);
        rest -= w;
        const float gap = juce::jmin (iconGap, rest);
        x += w + gap;
        rest -= gap;
    }
    drawText (g, text, { x, 0.0f, rest, h }, font, textColour, juce::Justification::centredLeft);

    if (kind == 2)
    {
        if (isFocusVisible())
        {
            // The filled kind draws its focus mark inside its own area, in the text colour. The
            // limits keep the size from going negative on a button smaller than 4 pixels.
            const auto inner = juce::Rectangle<float> (b.getX() + 2.0f, b.getY() + 2.0f, juce::jmax (b.getWidth() - 4.0f, 0.0f),
                                                       juce::jmax (b.getHeight() - 4.0f, 0.0f));
            drawSnappedOutline (g, *this, inner, 3.0f, Palette::textOnAccent, 2.0f);
        }
    }
    else
    {
        paintFocusRing (g, b, cornerRadius);
    }
}

IconButton::IconButton (icons::Id iconId, const juce::String& title) : icon (iconId), accentColour (Palette::text)
{
    // An icon has no readable text, so the title serves both as accessible name and as tooltip.
    setTitle (title);
    ButtonBase::setTooltip (title);
    setSize (32, 32);
}

void IconButton::setIcon (icons::Id newIcon)
{
    icon = newIcon;
    repaint();
}

void IconButton::setAccentColour (juce::Colour colour)
{
    accentColour = colour;
    repaint();
}

void IconButton::setIconScale (float scale)
{
    iconScale = scale;
    repaint();
}

void IconButton::setOutlined (bool shouldBeOutlined)
{
    if (outlined == shouldBeOutlined)
        return;
    outlined = shouldBeOutlined;
    repaint();
}

void IconButton::paint (juce::Graphics& g)
{
    DisabledAlpha fade (g, *this);
    const auto b = getLocalBounds().toFloat();
    if (selected)
    {
        g.setColour (Palette::popover);
        g.fillRoundedRectangle (b, cornerRadius);
    }
    if (outlined)
    {
        const auto colour = selected ? accentColour.withMultipliedAlpha (0.5f)
                                     : isHovered() ? Palette::textFaint : Palette::line;
        drawSnappedOutline (g, *this, b, cornerRadius, colour, 1.0f);
    }
    // The first match wins: a selected button keeps its accent colour while hovered or pressed.
    const auto colour = selected ? accentColour
                                 : isPressed() ? Palette::textSecondary : isHovered() ? Palette::text : Palette::textMuted;
    const auto& e = icons::entry (icon);
    // Scaling changes the icon's box but not the button: a 16 x 16 icon at scale 1.25 is drawn 20
    // x 20 around the same centre.
    const auto box = juce::Rectangle<float> (e.viewWidth * iconScale, e.viewHeight * iconScale).withCentre (b.getCentre());
    icons::draw (g, icon, box, colour);
    paintFocusRing (g, b, cornerRadius);
}
} // namespace bq2::widgets
