/*
 * Shows a value as one line of styled text that is dragged up and down, with a variant that draws
 * an arrow before it. makeText() builds the text for both paint methods, and the width methods
 * measure with the same state's fonts, so layout and drawing agree. The creation functions meet in
 * styleWith(); the arrow variant takes its styles from a temporary TextSlider.
 */
#include "TextSlider.h"

#include "../helpers/PaletteLookup.h"

namespace qv_gui
{
namespace
{
int textWidth (const juce::String& text, const juce::Font& font)
{
    return font.getStringWidth (text);
}

qv_laf::ColourId colourOfKind (int kind)
{
    switch (kind)
    {
        case 1: return qv_laf::accent1;
        case 2: return qv_laf::accent3;
        case 3: return qv_laf::errorStrong;
        default: return qv_laf::white;
    }
}
} // namespace

TextSlider::TextSlider()
{
    setTextBoxStyle (NoTextBox, true, 0, 0);
    // The rotary style is there for its vertical drag; paint() draws text in place of a knob.
    setSliderStyle (RotaryVerticalDrag);
    setVelocityModeParameters (1.0, 1, 0.0, true, (juce::ModifierKeys::Flags) (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier));
}

// The prefix gets one grey or white per state, while the value keeps a single colour in all of
// them. suffixStyle is left as it was.
void TextSlider::styleWith (juce::Colour valueColour, const juce::Font& font)
{
    auto colour = [this] (qv_laf::ColourId id) { return findPaletteColour (*this, id); };
    prefixStyle.setFont (font);
    prefixStyle.normal.colour = colour (qv_laf::grey2);
    prefixStyle.hover.colour = colour (qv_laf::grey1);
    prefixStyle.pressed.colour = colour (qv_laf::white);
    valueStyle.setFont (font);
    valueStyle.setAll (valueColour);
}

std::shared_ptr<TextSlider> TextSlider::create (juce::Colour valueColour)
{
    return create (valueColour, qv_laf::getPresetFont (2));
}

std::shared_ptr<TextSlider> TextSlider::create (juce::Colour valueColour, const juce::Font& font)
{
    auto slider = std::make_shared<TextSlider>();
    slider->styleWith (valueColour, font);
    return slider;
}

std::shared_ptr<TextSlider> TextSlider::create (int kind)
{
    // The palette lookup needs a component, and the real slider is made only once its colour is
    // known.
    TextSlider probe;
    return create (findPaletteColour (probe, colourOfKind (kind)));
}

juce::String TextSlider::valueText (double value) const
{
    // JUCE's text conversion is not const, though it changes nothing.
    return const_cast<TextSlider*> (this)->getTextFromValue (value);
}

// This fits the present value and so changes while dragging; getMaxWidth() suits a layout that
// must hold still. With a prefix of 12, a value of 30 and a suffix of 8 it gives 50.
int TextSlider::getIdealWidth() const
{
    const auto state = qv_laf::getInteractionState (*this);
    return textWidth (prefix, prefixStyle.get (state).font) + textWidth (valueText (getValue()), valueStyle.get (state).font)
           + textWidth (suffix, suffixStyle.get (state).font);
}

int TextSlider::getMaxWidth() const
{
    const auto state = qv_laf::getInteractionState (*this);
    // A fixed width above 0 replaces the measuring of value texts; prefix and suffix are still
    // added.
    const int valueWidth = fixedValueWidth > 0 ? fixedValueWidth : getWidestValueTextWidth();
    return valueWidth + textWidth (prefix, prefixStyle.get (state).font) + textWidth (suffix, suffixStyle.get (state).font);
}

// Measures both ends and the tenths between them: for -60 to 0 that is -60, -54 and so on to -6,
// then 0. The steps are even in value and ignore any skew, and a longer text between two samples
// isn't seen.
int TextSlider::getWidestValueTextWidth() const
{
    const auto& font = valueStyle.get (qv_laf::getInteractionState (*this)).font;
    const auto lo = getMinimum(), hi = getMaximum();
    int widest = juce::jmax (textWidth (valueText (lo), font), textWidth (valueText (hi), font));
    for (int k = 0; k < 10; ++k)
        widest = juce::jmax (widest, textWidth (valueText (lo + (hi - lo) * k / 10.0), font));
    return widest;
}

juce::AttributedString TextSlider::makeText() const
{
    const auto state = qv_laf::getInteractionState (*this);
    juce::AttributedString text;
    text.setJustification (justification);
    prefixStyle.get (state).appendTo (text, prefix);
    valueStyle.get (state).appendTo (text, valueText (getValue()));
    suffixStyle.get (state).appendTo (text, suffix);
    return text;
}

void TextSlider::paint (juce::Graphics& g)
{
    makeText().draw (g, getLocalBounds().toFloat());
}

void TextSlider::mouseDown (const juce::MouseEvent& e)
{
    // JUCE ends the unbounded movement when the button is released, so no matching mouseUp() is
    // needed.
    Slider::mouseDown (e);
    // The value follows the mouse past the screen edge; the two hosts that lose the pointer
    // when it is hidden keep JUCE's bounded drag.
    if (! isHostThatBreaksUnboundedDrags())
        e.source.enableUnboundedMouseMovement (true, false);
}

std::shared_ptr<TextSliderWithDropdownArrow> TextSliderWithDropdownArrow::create (juce::Colour valueColour)
{
    auto slider = std::make_shared<TextSliderWithDropdownArrow>();
    // The TextSlider function returns a plain slider, so its styles are copied over. The temporary
    // lives until the end of this statement, which is long enough.
    slider->copyStylesFrom (*TextSlider::create (valueColour));
    return slider;
}

std::shared_ptr<TextSliderWithDropdownArrow> TextSliderWithDropdownArrow::create (juce::Colour valueColour, const juce::Font& font)
{
    auto slider = std::make_shared<TextSliderWithDropdownArrow>();
    slider->copyStylesFrom (*TextSlider::create (valueColour, font));
    return slider;
}

std::shared_ptr<TextSliderWithDropdownArrow> TextSliderWithDropdownArrow::create (int kind)
{
    auto slider = std::make_shared<TextSliderWithDropdownArrow>();
    slider->copyStylesFrom (*TextSlider::create (kind));
    return slider;
}

void TextSliderWithDropdownArrow::copyStylesFrom (const TextSlider& other)
{
    prefixStyle = other.prefixStyle;
    valueStyle = other.valueStyle;
    suffixStyle = other.suffixStyle;
}

void TextSliderWithDropdownArrow::paint (juce::Graphics& g)
{
    const int w = getWidth();
    auto area = getLocalBounds().toFloat();
    const auto justificationFlags = justification.getFlags();
    // Masking out the vertical flags lets centredLeft count as left too. Left-aligned text gives
    // the arrow a column of its own; other alignments hang the arrow on the left edge of the
    // laid-out text.
    const int horizontal = justificationFlags & (juce::Justification::left | juce::Justification::right
                                    | juce::Justification::horizontallyCentred | juce::Justification::horizontallyJustified);
    const bool arrowFirst = horizontal == juce::Justification::left;

    juce::Point<float> arrowCentre;
    if (arrowFirst)
    {
        // At width 100 the column is 10 wide, the arrow is centred at x 5 and the text starts at
        // 10.
        const float c = (float) juce::jmin ((int) area.getWidth(), w / 10);
        arrowCentre = { c * 0.5f, area.getHeight() * 0.5f };
        area.removeFromLeft (c);
    }

    // The layout is made by hand because its size is needed below to find where the text begins.
    juce::TextLayout layout;
    layout.createLayout (makeText(), area.getWidth());
    layout.draw (g, area);

    if (! arrowFirst)
    {
        // Centred text 40 wide in a width of 100 starts at x 30, and the arrow's centre sits half
        // a tenth of the width before it, at 25. In height, text 12 high in 20 starts at 4, which
        // puts the arrow at 10.
        float x0 = area.getX(), y0 = area.getY();
        if (justification.testFlags (juce::Justification::horizontallyCentred))
            x0 += (area.getWidth() - layout.getWidth()) * 0.5f;
        else if (justification.testFlags (juce::Justification::right))
            x0 += area.getWidth() - layout.getWidth();
        if (justification.testFlags (juce::Justification::verticallyCentred))
            y0 += (area.getHeight() - layout.getHeight()) * 0.5f;
        else if (justification.testFlags (juce::Justification::bottom))
            y0 += area.getHeight() - layout.getHeight();
        arrowCentre = { x0 - (float) (w / 10) / 2.0f, y0 + layout.getHeight() * 0.5f };
    }

    // The arrow is drawn under the prefix style, so it follows the same hover and press states as
    // the prefix.
    prefixStyle.forState (*this).apply (g);
    qv_laf::drawDropdownArrow (g, arrowCentre, arrowSize * 0.5f);
}
} // namespace qv_gui
