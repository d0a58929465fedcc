/*
 * Paints a check box and its label as one centred group, in the font and colour that the text
 * styles give for the button's current state. The factory borrows those styles from a temporary
 * text button.
 */
#include "BoxToggleButton.h"

namespace qv_gui
{
void BoxToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto& style = textStyles.forState (*this);
    // 24 is the 16 pixel box plus the 8 pixel gap: 50 pixels of text make 74, which starts at x =
    // 13 in a button 100 wide.
    const int contentWidth = style.font.getStringWidth (getButtonText()) + 24;
    juce::Rectangle<int> area ((getWidth() - contentWidth) / 2, (getHeight() - 35) / 2, contentWidth, 35);

    // The box keeps its size even when the slice for it is narrower.
    const auto slice = area.removeFromLeft (juce::jmin (16, area.getWidth()));
    const juce::Rectangle<float> box ((float) slice.getCentreX() - 8.0f, (float) area.getCentreY() - 8.0f, 16.0f, 16.0f);

    g.setColour (findColour (getToggleState() ? boxOnColourId : boxOffColourId));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (style.colour);
    g.drawRoundedRectangle (box, 5.0f, highlighted ? 2.0f : 1.0f);

    area.removeFromLeft (juce::jmin (8, area.getWidth()));
    drawButtonText (g, getButtonText(), area.toFloat());
}

std::unique_ptr<BoxToggleButton> makeBoxToggleButton (int type)
{
    auto model = makeTextButton (type, false, qv_laf::getPresetFont (qv_laf::bodyFontPreset));
    auto button = std::make_unique<BoxToggleButton>();
    // Without a model the button keeps its own default styles; the model itself is dropped on
    // return.
    if (model != nullptr)
        button->setTextStyles (model->getTextStyles());
    button->setColour (BoxToggleButton::boxOffColourId, juce::Colours::transparentBlack);
    button->setColour (BoxToggleButton::boxOnColourId, qv_laf::getColour (qv_laf::white));
    return button;
}
} // namespace qv_gui
