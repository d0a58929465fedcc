/*
 * Draws a line slider with a label beside it and maps the mouse so that the line, not the whole
 * component, spans the drag. One label width feeds both the label area and the line span, which
 * keeps the painted thumb and the mouse mapping on the same geometry. Mouse events get their x
 * stretched from the line to the full width before the base slider sees them; painting goes the
 * other way, from the value to a point on the line.
 */
#include "HorizontalLineSlider.h"

#include "../helpers/ComponentHelpers.h"
#include "../helpers/PaletteLookup.h"

namespace qv_gui
{
HorizontalLineSlider::HorizontalLineSlider()
{
    setSliderStyle (LinearHorizontal);
    setTextBoxStyle (NoTextBox, true, 0, 0);
    // Velocity mode itself stays off here: holding shift or ctrl while dragging swaps to it.
    setVelocityModeParameters (1.0, 1, 0.0, true,
                               (juce::ModifierKeys::Flags) (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier));
    setValueBubbleEnabled (true);
    repaint();
    setRange (0.0, 1.0, 0.01);
}

HorizontalLineSlider::~HorizontalLineSlider() = default;

std::shared_ptr<HorizontalLineSlider> HorizontalLineSlider::create (int kind, bool withBackdrop)
{
    auto slider = std::make_shared<HorizontalLineSlider>();
    auto colour = [&slider] (qv_laf::ColourId id) { return findPaletteColour (*slider, id); };
    slider->labelStyle = qv_laf::makeBrightTextStyles (qv_laf::getPresetFont (2));
    slider->labelStyle.pressed.colour = colour (qv_laf::grey1);
    slider->valueTextColours.setAll (colour (qv_laf::white));
    slider->trackColours.setAll (colour (qv_laf::grey4));
    slider->valueBarColours.setAll (colour (qv_laf::grey2));
    slider->thumbColours.setAll (colour (qv_laf::white));
    slider->setBackdropVisible (withBackdrop);
    if (kind == 1)
    {
        slider->thumbColours.setAll (colour (qv_laf::accent1));
        slider->valueTextColours.setAll (colour (qv_laf::accent1));
    }
    return slider;
}

void HorizontalLineSlider::setBackdropVisible (bool visible)
{
    // Hiding destroys the backdrop, so getBackdrop() then returns null; showing builds a new one
    // and looks its colours up again.
    if (! visible)
    {
        backdrop.reset();
        return;
    }
    backdrop = std::make_unique<BackgroundComponent> (17);
    backdrop->setColour (BackgroundComponent::backgroundColourId, findPaletteColour (*this, qv_laf::grey5));
    backdrop->setColour (BackgroundComponent::outlineColourId, findPaletteColour (*this, qv_laf::grey4));
    backdrop->setTarget (this);
}

void HorizontalLineSlider::setShowValue (bool show)
{
    showValue = show;
    // The value appears either under the label or in the bubble, and updateValueBubble() is what
    // passes the changed flag on to JUCE.
    valueBubbleEnabled = ! show;
    updateValueBubble();
    repaint();
}

void HorizontalLineSlider::setLabelOnLeft (bool onLeft)
{
    labelOnLeft = onLeft;
    repaint();
}

void HorizontalLineSlider::setLabelWidth (std::optional<int> width)
{
    labelWidth = width;
    repaint();
}

juce::String HorizontalLineSlider::labelText() const
{
    if (! showValue)
        return label;
    return label + "\n" + const_cast<HorizontalLineSlider*> (this)->getTextFromValue (getValue());
}

int HorizontalLineSlider::labelWidthFor() const
{
    const int usable = juce::jmax (0, getWidth() - 32);
    const int width = labelWidth.has_value()
                          ? *labelWidth
                          : juce::roundToInt (getWidestLineWidth (labelStyle.forState (*this).font, labelText())) + 32;
    return juce::jmin (width, usable);
}

juce::Rectangle<int> HorizontalLineSlider::getLabelArea() const
{
    const int usable = juce::jmax (0, getWidth() - 32);
    const int w = labelWidthFor();
    const int x = labelOnLeft ? 16 : 16 + usable - w;
    return { x, 0, w, juce::jmax (0, getHeight()) };
}

juce::Range<int> HorizontalLineSlider::getLineSpan() const
{
    const int usable = juce::jmax (0, getWidth() - 32);
    const int w = labelWidthFor();
    const int start = 16 + (labelOnLeft ? w : 0);
    return { start, start + usable - w };
}

// For a line from 88 to 184 in a width of 200, a mouse at 136 becomes 200 / 96 * 48 = 100, the
// middle. An empty line would divide by zero, so it maps to 0. Press, drag and release all need
// this mapping, or the value would jump between two scales.
juce::MouseEvent HorizontalLineSlider::mappedToLine (const juce::MouseEvent& e) const
{
    const auto line = getLineSpan();
    const float x = line.getLength() > 0 ? (float) getWidth() / (float) line.getLength() * (e.position.x - (float) line.getStart())
                                         : 0.0f;
    return e.withNewPosition (juce::Point<float> (x, e.position.y));
}

void HorizontalLineSlider::mouseDown (const juce::MouseEvent& e)
{
    Slider::mouseDown (mappedToLine (e));
}

void HorizontalLineSlider::mouseDrag (const juce::MouseEvent& e)
{
    Slider::mouseDrag (mappedToLine (e));
}

void HorizontalLineSlider::mouseUp (const juce::MouseEvent& e)
{
    Slider::mouseUp (mappedToLine (e));
}

void HorizontalLineSlider::paint (juce::Graphics& g)
{
    const auto state = qv_laf::getInteractionState (*this);
    const auto area = getLabelArea();
    labelStyle.get (state).apply (g);
    if (showValue)
    {
        auto lower = area;
        const auto upper = lower.removeFromTop (area.getHeight() / 2);
        g.drawText (label, upper, juce::Justification::centredBottom, true);
        g.setColour (valueTextColours.get (state));
        g.drawText (getTextFromValue (getValue()), lower, juce::Justification::centredTop, true);
    }
    else
    {
        g.drawFittedText (label, area, juce::Justification::centred, 2, 0.0f);
    }

    const auto line = getLineSpan();
    const float start = (float) line.getStart(), end = (float) line.getEnd();
    const float t = start + (float) line.getLength() * (float) valueToProportionOfLength (getValue());
    const float cy = (float) getHeight() * 0.5f;

    g.setColour (trackColours.get (state));
    g.fillRoundedRectangle (t, cy - 1.0f, juce::jmax (0.0f, end - t), 2.0f, 1.0f);

    const auto barColour = valueBarColours.get (state);
    // The bar fades in from the line's start to full colour at the thumb.
    g.setGradientFill (juce::ColourGradient (barColour.withAlpha (0.0f), start, cy, barColour, t, cy, false));
    g.fillRoundedRectangle (juce::jmin (t, start), cy - 2.0f, juce::jmax (0.0f, t - start), 4.0f, 2.0f);

    g.setColour (thumbColours.get (state));
    const float d = (float) thumbDiameter;
    g.fillEllipse (t - d * 0.5f, cy - d * 0.5f, d, d);
}
} // namespace qv_gui
