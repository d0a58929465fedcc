/*
 * Draws a horizontal bar whose fill runs from an origin to the current value, with an outline that
 * reflects hover and press. The background is a separate component that is moved out into the
 * slider's parent, behind the slider, so it has to be placed again whenever the slider moves,
 * resizes or changes parent. The gradients are stored with pixel end points and must be recomputed
 * when the width, the value or the origin changes.
 */
#include "HorizontalBarSlider.h"

#include "../helpers/PaletteLookup.h"

namespace qv_gui
{
namespace
{
// A flat colour in gradient form, so that paint() handles plain and custom outlines the same way.
juce::ColourGradient solid (juce::Colour colour)
{
    return { colour, 0.0f, 0.0f, colour, 1.0f, 0.0f, false };
}
} // namespace

HorizontalBarSlider::HorizontalBarSlider()
{
    backgroundArea.setName ("BackgroundArea");
    addAndMakeVisible (backgroundArea);
    backdrop.setTarget (&backgroundArea);
    setTextBoxStyle (NoTextBox, true, 0, 0);
    // Holding Shift or Ctrl swaps the drag mode between absolute and velocity-based.
    setVelocityModeParameters (1.0, 1, 0.0, true,
                               (juce::ModifierKeys::Flags) (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier));
    setSliderStyle (LinearHorizontal);
    outlineNormal = solid (findPaletteColour (*this, qv_laf::grey2));
    outlineHover = solid (findPaletteColour (*this, qv_laf::grey1));
    outlinePressed = solid (findPaletteColour (*this, qv_laf::white));
    const auto fill = findPaletteColour (*this, qv_laf::grey4);
    fillGradient = { fill.withAlpha (0.0f), 0.0f, 0.0f, fill, 1.0f, 0.0f, false };
    stretchOutlineGradients();
    updateFillGradient();
    repaint();
}

HorizontalBarSlider::~HorizontalBarSlider()
{
    // The attachment refers to this slider, so it is dropped first; the backdrop then lets go of
    // the background area while that still exists.
    parameterAttachment.reset();
    backdrop.setTarget (nullptr);
}

void HorizontalBarSlider::attachToParameter (const juce::String& parameterId, juce::AudioProcessorValueTreeState* state,
                                             bool originAtDefault)
{
    // Without a state or an id this only detaches; the origin keeps its last value.
    if (state == nullptr || parameterId.isEmpty())
    {
        parameterAttachment.reset();
        return;
    }

    parameterAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (*state, parameterId, *this);
    if (originAtDefault)
        if (auto* parameter = state->getParameter (parameterId))
        {
            // The host parameter reports its default already normalised, which is the
            // proportion of the track the fill starts from whatever the range is.
            origin = (double) parameter->getDefaultValue();
            updateFillGradient();
            repaint();
        }
}

// Takes a proportion of the track, not a slider value: in a linear range of -12 to 12, 0.5 puts
// the origin at 0.
void HorizontalBarSlider::setOrigin (double proportion)
{
    origin = proportion;
    repaint();
    updateFillGradient();
}

void HorizontalBarSlider::setOutlineGradients (juce::ColourGradient normal, juce::ColourGradient hover,
                                               juce::ColourGradient pressed)
{
    outlineNormal = std::move (normal);
    outlineHover = std::move (hover);
    outlinePressed = std::move (pressed);
    // The end points passed in are overwritten with the slider's full width; only the colours are
    // kept.
    stretchOutlineGradients();
}

void HorizontalBarSlider::setFillGradient (juce::ColourGradient gradient)
{
    fillGradient = std::move (gradient);
    repaint();
}

void HorizontalBarSlider::setBackgroundVisible (bool visible)
{
    if (visible)
        backdrop.setTarget (&backgroundArea);
    else
    {
        backdrop.setTarget (nullptr);
        backdrop.setVisible (false);
    }
}

juce::Rectangle<float> HorizontalBarSlider::getTrack() const
{
    // At 200 x 30 the track starts at 12.5, 4.5 and measures 175 x 21. Below 25 wide or 9 high
    // that dimension stays at zero instead of turning negative.
    return { 12.5f, 4.5f, juce::jmax (0.0f, (float) getWidth() - 25.0f), juce::jmax (0.0f, (float) getHeight() - 9.0f) };
}

void HorizontalBarSlider::placeBackgroundArea()
{
    // The area is the slider's sibling, so the track is shifted into the parent's coordinates.
    const auto t = getTrack().translated ((float) getX(), (float) getY());
    // In the default rounding mode halves go to the even number: a slider at x 10 gives 22.5 and
    // so 22, one at x 11 gives 23.5 and so 24.
    auto round = [] (float v) { return (int) std::nearbyint (v); };
    backgroundArea.setBounds (round (t.getX()), round (t.getY()), round (t.getWidth()), round (t.getHeight()));
}

void HorizontalBarSlider::stretchOutlineGradients()
{
    for (auto* g : { &outlineNormal, &outlineHover, &outlinePressed })
    {
        g->point1 = { 0.0f, 0.0f };
        g->point2 = { (float) getWidth(), 0.0f };
    }
}

void HorizontalBarSlider::updateFillGradient()
{
    const float w = (float) getWidth();
    // The first colour sits at the origin and the second at the value, so the fade turns round
    // when the value lies left of the origin: at width 200, origin 0.5 and value 0.25 it runs from
    // 100 to 50.
    fillGradient.point1 = { (float) origin * w, 0.0f };
    fillGradient.point2 = { (float) valueToProportionOfLength (getValue()) * w, 0.0f };
}

void HorizontalBarSlider::resized()
{
    Slider::resized();
    placeBackgroundArea();
    stretchOutlineGradients();
    updateFillGradient();
}

void HorizontalBarSlider::moved()
{
    // A sibling does not move along with the slider by itself.
    placeBackgroundArea();
}

void HorizontalBarSlider::parentHierarchyChanged()
{
    Slider::parentHierarchyChanged();
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    valueBubbleEnabled = true;
    // Renewed on each hierarchy change, because the top-level component that holds the bubble may
    // be a different one now.
    setPopupDisplayEnabled (true, true, getTopLevelComponent(), 2000);
    // This callback also comes when only a more distant ancestor changes, and then the area is
    // already in place.
    if (backgroundArea.getParentComponent() != parent)
        parent->addAndMakeVisible (backgroundArea);
    // Works only between siblings, so it must follow the move into the parent.
    backgroundArea.toBehind (this);
    placeBackgroundArea();
}

void HorizontalBarSlider::valueChanged()
{
    Slider::valueChanged();
    updateFillGradient();
}

void HorizontalBarSlider::paint (juce::Graphics& g)
{
    // A held button counts as hovered, so the look stays while the mouse is dragged off the
    // slider.
    const bool hovered = isMouseOver (false) || isMouseButtonDown (false);
    const auto track = getTrack();
    const float v = track.getX() + track.getWidth() * (float) valueToProportionOfLength (getValue());
    const float o = track.getX() + track.getWidth() * (float) origin;

    g.setGradientFill (fillGradient);
    // The value may lie on either side of the origin: 0.25 against 0.5 at width 200 fills from
    // 56.25 to 100.
    g.fillRect (juce::Rectangle<float> (juce::jmin (v, o), 4.5f, std::abs (v - o), track.getHeight()));

    g.setGradientFill (hovered && isMouseButtonDown (false) ? outlinePressed : hovered ? outlineHover : outlineNormal);
    g.drawRoundedRectangle (track, cornerSize, 1.0f);

    g.setColour (findColour (thumbColourId));
    // The thumb is 2 pixels shorter at rest and grows to the full height on hover.
    const float h = (float) getHeight() - (hovered ? 0.0f : 2.0f);
    g.fillRoundedRectangle (juce::Rectangle<float> ((float) thumbWidth, h).withCentre ({ v, (float) getHeight() * 0.5f }),
                            (float) thumbWidth / 2.0f);
}
} // namespace qv_gui
