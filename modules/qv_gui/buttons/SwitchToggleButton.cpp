#include "SwitchToggleButton.h"

#include <cmath>

namespace qv_gui
{
using namespace qv_laf;

SwitchToggleButton::SwitchToggleButton()
{
    justification = juce::Justification::centred;
    knob.setButton (this);
    knob.onChange = [this] { repaint(); };
}

void SwitchToggleButton::setSwitchStyle (int style, float width, float height)
{
    switchStyle = style;
    switchWidth = width;
    switchHeight = height;
    repaint();
}

void SwitchToggleButton::setSwitchFirst (bool first)
{
    switchFirst = first;
    repaint();
}

void SwitchToggleButton::setSwitchOffset (int offset)
{
    switchOffset = offset;
    repaint();
}

SwitchToggleButton::Layout SwitchToggleButton::computeLayout() const
{
    const auto bounds = getLocalBounds();
    const auto& font = textStyles.forState (*this).font;
    const float tw = std::ceil (font.getStringWidthFloat (getButtonText()));
    const float th = std::ceil (font.getHeight());
    const float x = (float) bounds.getX(), y = (float) bounds.getY();
    const float w = (float) bounds.getWidth(), h = (float) bounds.getHeight();

    auto placeX = [this] (float left, float width, float itemWidth)
    {
        if (justification.testFlags (juce::Justification::left))
            return left;
        if (justification.testFlags (juce::Justification::right))
            return left + width - itemWidth;
        return left + (width - itemWidth) * 0.5f;
    };
    auto placeY = [this, y, h] (float itemHeight)
    {
        if (justification.testFlags (juce::Justification::top))
            return y;
        if (justification.testFlags (juce::Justification::bottom))
            return y + h - itemHeight;
        return y + (h - itemHeight) * 0.5f;
    };

    Layout layout;
    if (switchFirst)
    {
        const float slot = juce::jmin ((float) switchOffset, w);
        float sx = x + slot;
        if (w - slot < switchWidth)
            sx = x + slot + (w - slot - switchWidth) * 0.5f;   // centred in a slot narrower than the switch
        layout.switchArea = { sx, y + (h - switchHeight) * 0.5f, switchWidth, switchHeight };
        const float textLeft = sx + switchWidth;
        const float remaining = juce::jmax (0.0f, x + w - textLeft);
        layout.textArea = { placeX (textLeft, remaining, juce::jmin (tw, remaining)), placeY (th), juce::jmin (tw, remaining), th };
        return layout;
    }

    // Text first: text, a 16-pixel gap (part of the text area), then the switch.
    const float blockWidth = switchWidth + tw + 16.0f;
    const float blockX = placeX (x, w, blockWidth);
    const float textY = placeY (th);
    layout.textArea = { blockX, textY, blockWidth - switchWidth, th };
    layout.switchArea = { blockX + blockWidth - switchWidth, textY + (th - switchHeight) * 0.5f, switchWidth, switchHeight };
    return layout;
}

void SwitchToggleButton::drawSwitch (juce::Graphics& g, juce::Rectangle<float> area)
{
    const bool on = getToggleState();
    const bool hovered = isMouseOver (false);
    const float r = area.getHeight() * 0.5f;

    const int rimId = switchStyle == 1 ? (hovered ? 5 : 4) : 4 + 2 * (on ? 1 : 0) + (hovered ? 1 : 0);
    g.setColour (findColour (rimId));
    g.fillRoundedRectangle (area, r);
    g.setColour (findColour (on ? 3 : 2));
    g.fillRoundedRectangle (area.reduced (1.0f), r);

    // A switch narrower than it is high has a negative travel: the knob then moves left.
    const float travel = area.getWidth() - area.getHeight();
    juce::Rectangle<float> knobArea (area.getX() + travel * knob.getValue(), area.getY(), area.getHeight(), area.getHeight());
    if (switchStyle == 1)
    {
        const float d = juce::jmax (area.getHeight() - 6.0f, 0.0f);
        knobArea = { knobArea.getX() + 3.0f, knobArea.getY() + 3.0f, d, d };
    }
    g.setColour (findColour (on ? 1 : 0));
    g.fillEllipse (knobArea);
}

void SwitchToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto layout = computeLayout();
    drawSwitch (g, layout.switchArea);
    drawButtonText (g, getButtonText(), layout.textArea);
}

std::unique_ptr<SwitchToggleButton> makeSwitchToggleButton (juce::Colour accent, bool withBackdrop, std::optional<juce::Font> font)
{
    auto button = std::make_unique<SwitchToggleButton>();
    if (font)
        button->setTextStyles (makeDimTextStyles (*font));
    else
        button->setTextStyles ({ { getColour (grey2), getPresetFont (bodyFontPreset) },
                                 { getColour (grey1), getPresetFont (bodyFontPreset) },
                                 { juce::Colours::white, getPresetFont (bodyFontPreset) } });

    const auto offKnob = getColour (grey2).overlaidWith (accent.withAlpha (0.4f));
    button->setColour (0, offKnob);
    button->setColour (1, accent);
    button->setColour (2, getColour (grey6));
    button->setColour (3, getColour (grey5));
    button->setColour (4, getColour (grey4));
    button->setColour (5, getColour (grey2));
    button->setColour (6, offKnob);
    button->setColour (7, accent);

    if (withBackdrop)
    {
        button->getBackground().setColour (BackgroundComponent::backgroundColourId, getColour (grey5));
        button->getBackground().setColour (BackgroundComponent::outlineColourId, getColour (grey4));
        button->setBackgroundVisible (true);
    }
    return button;
}
} // namespace qv_gui
