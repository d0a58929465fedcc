#include "TextButton.h"

namespace qv_gui
{
using namespace qv_laf;

TextButton::TextButton()
{
    for (int id : { outlineColourId, outlineHoverColourId, outlinePressedColourId })
        setColour (id, juce::Colours::transparentBlack);
    setClickingTogglesState (true);
}

void TextButton::copyStyleFrom (const TextButton* other)
{
    if (other == nullptr)
        return;
    textStyles = other->textStyles;
    outlineThickness = other->outlineThickness;
    justification = other->justification;
    for (int id : { outlineColourId, outlineHoverColourId, outlinePressedColourId })
        setColour (id, other->findColour (id));
    copyBackgroundColours (backdrop, &other->backdrop);
    setBackgroundVisible (other->isBackgroundVisible());
}

void TextButton::drawButtonText (juce::Graphics& g, const juce::String& buttonText, juce::Rectangle<float> area)
{
    textStyles.apply (g, *this);
    g.drawFittedText (buttonText, area.toNearestInt(), justification, 3, 0.0f);
}

void TextButton::setBackgroundVisible (bool visible)
{
    if (visible)
    {
        backdrop.setTarget (this);
        return;
    }
    backdrop.setTarget (nullptr);
    backdrop.setVisible (false);
}

void TextButton::applyTextColoursToOutline()
{
    setColour (outlineColourId, textStyles.normal.colour);
    setColour (outlineHoverColourId, textStyles.hover.colour);
    setColour (outlinePressedColourId, textStyles.pressed.colour);
}

void TextButton::paintButton (juce::Graphics& g, bool, bool)
{
    const int outlineId = (int) getInteractionState (*this);
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (findColour (outlineId));
    g.drawRoundedRectangle (bounds.reduced (outlineThickness * 0.5f), 5.0f, outlineThickness);
    drawButtonText (g, getButtonText(), bounds);
}

namespace
{
std::unique_ptr<TextButton> withStyles (const StateTextStyles& styles)
{
    auto button = std::make_unique<TextButton>();
    button->setTextStyles (styles);
    return button;
}

// Outlined: the outline takes the three state colours and the text one colour.
void outline (TextButton& button, juce::Colour text)
{
    button.applyTextColoursToOutline();
    button.getTextStyles().setAll (text);
}
} // namespace

std::unique_ptr<TextButton> makeTextButton (int type, bool outlined, const juce::Font& font)
{
    switch (type)
    {
        case 0:  return makeDimTextButton (outlined, font);
        case 1:  return makeAccentTextButton (outlined, font);
        case 2:  return makeAccentBoxButton (font);
        case 3:  return makeRedTextButton (outlined, font);
        default: return nullptr;
    }
}

std::unique_ptr<TextButton> makeDimTextButton (bool outlined, const juce::Font& font)
{
    auto button = withStyles (makeDimTextStyles (font));
    if (outlined)
    {
        outline (*button, getColour (white));
    }
    else
    {
        button->getTextStyles().normal.colour = getColour (grey2);
        button->getTextStyles().hover.colour = getColour (grey1);
    }
    return button;
}

std::unique_ptr<TextButton> makeAccentTextButton (bool outlined, const juce::Font& font)
{
    const auto accent = getColour (accent1);
    auto button = withStyles ({ { accent.withAlpha (0.5f), font }, { accent.withAlpha (0.8f), font }, { accent, font } });
    if (outlined)
        outline (*button, accent);
    return button;
}

std::unique_ptr<TextButton> makeRedTextButton (bool outlined, const juce::Font& font)
{
    const auto red = getColour (errorStrong);
    auto button = withStyles ({ { getColour (errorDark), font }, { red.withAlpha (0.8f), font }, { red, font } });
    if (outlined)
        outline (*button, red);
    return button;
}

std::unique_ptr<TextButton> makeAccentBoxButton (const juce::Font& font)
{
    auto button = std::make_unique<TextButton>();
    button->getTextStyles().setAll (getColour (grey6));
    button->getTextStyles().setFont (font);
    auto& backdrop = button->getBackground();
    backdrop.setColour (BackgroundComponent::backgroundColourId, getColour (accent1));
    backdrop.setColour (BackgroundComponent::outlineColourId, getColour (accent1));
    button->setBackgroundVisible (true);
    return button;
}
} // namespace qv_gui
