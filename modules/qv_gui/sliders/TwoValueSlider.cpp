/*
 * Runs a slider with a lower and an upper thumb that does its own mouse handling, drawing and
 * value popup. Moving the mouse chooses the active thumb by pointing activeThumb at JUCE's min or
 * max value object; a press or drag then sets that thumb's value from the mouse position.
 * valueToPoint() and pointToValue() are the two directions of one mapping, shared by painting, hit
 * tests and dragging. With separate thumb ranges, valueChanged() pulls each value back into its
 * own range. The press, drag and release handlers don't call the base class, so they report the
 * drag themselves.
 */
#include "TwoValueSlider.h"

#include "../helpers/PaletteLookup.h"

#include <qv_laf/qv_laf.h>

#include <cmath>

namespace qv_gui
{
TwoValueSlider::SliderValuePopup::SliderValuePopup()
    : font (qv_laf::getPresetFont (2))
{
}

void TwoValueSlider::SliderValuePopup::setText (const juce::String& newText)
{
    text = newText;
}

// Leaves 8 pixels around the text: text 34 wide in a font 14 high gives 50 by 30.
void TwoValueSlider::SliderValuePopup::getContentSize (int& width, int& height)
{
    width = font.getStringWidth (text) + 16;
    height = juce::roundToInt (font.getHeight()) + 16;
}

void TwoValueSlider::SliderValuePopup::paintContent (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (text, 0, 0, width, height, juce::Justification::centred, true);
}

TwoValueSlider::TwoValueSlider (bool vertical, int vInset, int hInset)
    : verticalInset (vInset), horizontalInset (hInset)
{
    setSliderStyle (vertical ? TwoValueVertical : TwoValueHorizontal);
    setTextBoxStyle (NoTextBox, true, 0, 0);
    setColour (thumbColourId, juce::Colours::white);
    setColour (thumbHoverColourId, juce::Colours::white);
    setColour (rangeColourId, findPaletteColour (*this, qv_laf::grey3));
    setColour (rangeHoverColourId, findPaletteColour (*this, qv_laf::grey3));
    setColour (trackColourId, findPaletteColour (*this, qv_laf::grey4).withAlpha (0.5f));
    setColour (trackHoverColourId, findPaletteColour (*this, qv_laf::grey4).withAlpha (0.5f));
    // Each thumb has its own text function; chooseThumb() installs the active one as
    // textFromValueFunction.
    lowerTextFunction = textFromValueFunction;
    upperTextFunction = textFromValueFunction;
    setValueBubbleEnabled (false);
}

TwoValueSlider::~TwoValueSlider()
{
    valuePopup.reset();
}

// Ranges of 0 to 40 and 60 to 100 give the slider 0 to 100. The two thumb ranges carry no interval
// or skew, so snapping to them later just clamps; the interval and skew belong to the whole
// slider.
void TwoValueSlider::setThumbRanges (juce::Range<double> lower, juce::Range<double> upper, double interval, double skew)
{
    setRange (lower.getStart(), upper.getEnd(), interval);
    lowerRange = { lower.getStart(), lower.getEnd() };
    upperRange = { upper.getStart(), upper.getEnd() };
    setSkewFactor (skew, false);
    hasThumbRanges = true;
}

void TwoValueSlider::setValuePopup (bool enabled, juce::Component* parent)
{
    valuePopupEnabled = enabled;
    valuePopupParent = parent;
    // Whether the popup sits in a parent or on the desktop is settled when it is created, so a
    // change of parent needs a new one. It comes back at once if the mouse is over the slider.
    valuePopup.reset();
    updateValuePopup();
}

// Both thumbs get the same function. Setting textFromValueFunction directly wouldn't last, since
// the next chooseThumb() replaces it.
void TwoValueSlider::setTextFromValueFunction (std::function<juce::String (double)> function)
{
    lowerTextFunction = function;
    upperTextFunction = std::move (function);
}

// Sizes the slider so that the ends of its track fall on the two points, given in the parent's
// coordinates. Horizontally, points (20, 50) and (120, 50) with a thumb height of 12 and an inset
// of 10 give x 10, y 44, width 120 and height 12. Halving before doubling makes the cross size
// even, so an odd 13 also becomes 12 and stays centred on the points.
void TwoValueSlider::setBoundsAroundPoints (juce::Point<int> a, juce::Point<int> b, int thumbWidth, int thumbHeight)
{
    juce::Rectangle<int> box;
    if (isVerticalStyle())
        box = { juce::jmin (a.x, b.x) - thumbWidth / 2, juce::jmin (a.y, b.y) - verticalInset,
                std::abs (a.x - b.x) + 2 * (thumbWidth / 2), std::abs (a.y - b.y) + 2 * verticalInset };
    else
        box = { juce::jmin (a.x, b.x) - horizontalInset, juce::jmin (a.y, b.y) - thumbHeight / 2,
                std::abs (a.x - b.x) + 2 * horizontalInset, std::abs (a.y - b.y) + 2 * (thumbHeight / 2) };
    setBounds (box.withWidth (juce::jmax (0, box.getWidth())).withHeight (juce::jmax (0, box.getHeight())));
}

bool TwoValueSlider::isVerticalStyle() const
{
    return getSliderStyle() == TwoValueVertical;
}

juce::Rectangle<int> TwoValueSlider::trackArea() const
{
    const auto b = getLocalBounds();
    return { b.getX() + horizontalInset, b.getY() + verticalInset, juce::jmax (0, b.getWidth() - 2 * horizontalInset),
             juce::jmax (0, b.getHeight() - 2 * verticalInset) };
}

juce::NormalisableRange<double> TwoValueSlider::currentRange() const
{
    return { getMinimum(), getMaximum(), getInterval(), getSkewFactor(), isSymmetricSkew() };
}

// With an inset of 10 and a track of 100, the value 25 of 0 to 100 lies at x 35. Vertically it
// lies at y 85, because y grows downwards and the proportion is flipped.
juce::Point<int> TwoValueSlider::valueToPoint (double value) const
{
    const auto area = trackArea().toDouble();
    const double p = currentRange().convertTo0to1 (value);
    // Ties go to even, as the drawing and the hit tests expect.
    auto round = [] (double v) { return (int) std::nearbyint (v); };
    if (isVerticalStyle())
        return { round (area.getX() + area.getWidth() * 0.5), round (area.getY() + area.getHeight() * (1.0 - p)) };
    return { round (area.getX() + area.getWidth() * p), round (area.getY() + area.getHeight() * 0.5) };
}

double TwoValueSlider::pointToValue (juce::Point<float> p) const
{
    const auto area = trackArea().toDouble();
    const bool vertical = isVerticalStyle();
    const double start = vertical ? area.getY() : area.getX();
    const double length = vertical ? area.getHeight() : area.getWidth();
    const double coordinate = vertical ? p.y : p.x;
    // A mouse beyond the track counts as its nearer end, and the length test avoids a division by
    // zero. The result isn't snapped to the interval here; setMinValue() and setMaxValue() do
    // that.
    double q = length > 0.0 ? juce::jlimit (0.0, 1.0, (coordinate - start) / length) : 0.0;
    if (vertical)
        q = 1.0 - q;
    return currentRange().convertFrom0to1 (q);
}

// The proportion is of the full component, insets included: with an inset of 10 in a width of 120,
// the minimum gives 10 / 120, not 0. In vertical style it is measured from the top.
// proportionOfLengthToValue() uses the same scale, so the two must change together.
double TwoValueSlider::valueToProportionOfLength (double value)
{
    const auto p = valueToPoint (value);
    const int full = isVerticalStyle() ? getHeight() : getWidth();
    return full > 0 ? (isVerticalStyle() ? p.y : p.x) / (double) full : 0.0;
}

double TwoValueSlider::proportionOfLengthToValue (double proportion)
{
    const int full = isVerticalStyle() ? getHeight() : getWidth();
    const float along = (float) juce::roundToInt (full * proportion);
    return pointToValue (isVerticalStyle() ? juce::Point<float> (0.0f, along) : juce::Point<float> (along, 0.0f));
}

// The active thumb isn't stored as such but read from which value object activeThumb refers to.
// After mouseExit() it refers to neither, which gives none. The casts are needed because JUCE's
// getters aren't const.
TwoValueSlider::Thumb TwoValueSlider::currentThumb() const
{
    if (activeThumb.refersToSameSourceAs (const_cast<TwoValueSlider*> (this)->getMinValueObject()))
        return Thumb::lower;
    if (activeThumb.refersToSameSourceAs (const_cast<TwoValueSlider*> (this)->getMaxValueObject()))
        return Thumb::upper;
    return Thumb::none;
}

int TwoValueSlider::getActiveThumb() const
{
    switch (currentThumb())
    {
        case Thumb::lower: return 1;
        case Thumb::upper: return 2;
        case Thumb::none: break;
    }
    return 0;
}

double TwoValueSlider::getActiveThumbValue() const
{
    // With no active thumb this gives the upper value.
    return currentThumb() == Thumb::lower ? getMinValue() : getMaxValue();
}

float TwoValueSlider::radiusOf (Thumb thumb) const
{
    return currentThumb() == thumb ? activeThumbRadius : thumbRadius;
}

bool TwoValueSlider::isLowerThumbNearer (juce::Point<int> p) const
{
    auto distance = [this, p] (double value, Thumb thumb)
    {
        const float r = radiusOf (thumb);
        const auto centre = valueToPoint (value).toFloat();
        const auto square = juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (centre);
        // Distances are cut to whole pixels, so 4.2 and 4.9 tie, and a tie goes to the upper
        // thumb.
        return (int) p.toFloat().getDistanceFrom (square.getCentre());
    };
    return distance (getMinValue(), Thumb::lower) < distance (getMaxValue(), Thumb::upper);
}

void TwoValueSlider::chooseThumb (juce::Point<float> mouse)
{
    const auto before = currentThumb();
    auto byDistance = [this, mouse]
    {
        const auto lowerCentre = valueToPoint (getMinValue()).toFloat();
        const auto upperCentre = valueToPoint (getMaxValue()).toFloat();
        return mouse.getDistanceFrom (lowerCentre) < mouse.getDistanceFrom (upperCentre) ? Thumb::lower : Thumb::upper;
    };

    Thumb chosen;
    if (! hasThumbRanges)
        chosen = byDistance();
    else
    {
        const bool vertical = isVerticalStyle();
        auto along = [vertical] (juce::Point<int> p) { return vertical ? p.y : p.x; };
        auto span = [&] (const juce::NormalisableRange<double>& r)
        {
            const int a = along (valueToPoint (r.start)), b = along (valueToPoint (r.end));
            return juce::Range<int> (juce::jmin (a, b), juce::jmax (a, b));
        };
        // Where both spans hold the mouse, distance decides. With ranges 0 to 40 and 60 to 100 on
        // a track from x 10 to 110, the spans are 10 to 50 and 70 to 110: a mouse at 30 picks the
        // lower thumb, and one at 60, in neither span, the upper. A span's far end isn't part of
        // it.
        const int m = along (mouse.toInt());
        const bool inLower = span (lowerRange).contains (m);
        const bool inUpper = span (upperRange).contains (m);
        chosen = inLower && inUpper ? byDistance() : (inLower ? Thumb::lower : Thumb::upper);
    }

    // The text function changes along with the thumb, so that a popup updated afterwards formats
    // the right value.
    activeThumb.referTo (chosen == Thumb::lower ? getMinValueObject() : getMaxValueObject());
    textFromValueFunction = chosen == Thumb::lower ? lowerTextFunction : upperTextFunction;

    if (before == chosen && onActiveThumbHover)
        onActiveThumbHover();
}

// A thumb may push the other one along while the mouse is inside its own range. With a lower range
// of 0 to 40, dragging to 30 can push the upper value, but at 45 JUCE stops the lower thumb at the
// upper instead. Without thumb ranges, pushing is allowed everywhere.
void TwoValueSlider::setValueFromMouse (juce::Point<float> mouse)
{
    const double v = pointToValue (mouse);
    if (currentThumb() == Thumb::lower)
    {
        const bool mayPush = ! hasThumbRanges || (v >= lowerRange.start && v < lowerRange.end);
        setMinValue (v, juce::sendNotificationAsync, mayPush);
    }
    else
    {
        const bool mayPush = ! hasThumbRanges || (v >= upperRange.start && v < upperRange.end);
        setMaxValue (v, juce::sendNotificationAsync, mayPush);
    }
}

bool TwoValueSlider::isHovered() const
{
    // The button test keeps the hover look and the popup while a drag runs outside the slider.
    return isMouseOver (false) || isMouseButtonDown (false);
}

void TwoValueSlider::updateValuePopup()
{
    if (! (valuePopupEnabled && isHovered()))
    {
        valuePopup.reset();
        return;
    }

    if (valuePopup == nullptr)
    {
        valuePopup = std::make_unique<SliderValuePopup>();
        // A child is added hidden and shown below. The desktop window ignores clicks and keys, so
        // it doesn't take input from the slider under it.
        if (valuePopupParent != nullptr)
            valuePopupParent->addChildComponent (*valuePopup);
        else
            valuePopup->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                                      | juce::ComponentPeer::windowIgnoresKeyPresses);
        valuePopup->setAlwaysOnTop (true);
        valuePopup->setVisible (true);
    }
    valuePopup->setText (getTextFromValue (getActiveThumbValue()));
    valuePopup->repaint();
    // Placing the popup also sizes it from its content, so this has to follow setText().
    valuePopup->setPosition (this, 15, 10);
}

void TwoValueSlider::mouseMove (const juce::MouseEvent& e)
{
    // The thumb is chosen first, since the popup's text and the thumb sizes in paint() depend on
    // it.
    chooseThumb (e.position);
    Slider::mouseMove (e);
    updateValuePopup();
    repaint();
}

void TwoValueSlider::mouseExit (const juce::MouseEvent& e)
{
    // Cleared before the callback, so getActiveThumb() already returns 0 there. JUCE holds
    // mouseExit back during a drag, so a drag that leaves the slider keeps its thumb.
    activeThumb.referTo (juce::Value());
    if (onActiveThumbHover)
        onActiveThumbHover();
    Slider::mouseExit (e);
    updateValuePopup();
    repaint();
}

void TwoValueSlider::mouseDown (const juce::MouseEvent& e)
{
    // The press moves the thumb chosen while hovering, and the choice is then made again from the
    // new positions.
    setValueFromMouse (e.position);
    chooseThumb (e.position);
    updateValuePopup();
    repaint();
    // The count goes up before onDragStart and, in mouseUp(), down before onDragEnd, so either
    // callback reads a count that fits its moment.
    gestureCounter.sliderDragStarted (this);
    if (onDragStart)
        onDragStart();
}

void TwoValueSlider::mouseDrag (const juce::MouseEvent& e)
{
    setValueFromMouse (e.position);
    updateValuePopup();
    repaint();
}

void TwoValueSlider::mouseUp (const juce::MouseEvent&)
{
    gestureCounter.sliderDragEnded (this);
    if (onDragEnd)
        onDragEnd();
}

void TwoValueSlider::valueChanged()
{
    if (! hasThumbRanges)
        return;

    const double lower = lowerRange.snapToLegalValue (getMinValue());
    const double upper = upperRange.snapToLegalValue (getMaxValue());
    // Setting the values calls valueChanged() again. With an upper range of 60 to 100, a value of
    // 55 becomes 60; the second call finds nothing to change, which ends the recursion.
    if (lower != getMinValue() || upper != getMaxValue())
        setMinAndMaxValues (lower, upper, juce::sendNotificationSync);
}

void TwoValueSlider::paint (juce::Graphics& g)
{
    // This offset is added to the colour ids below, so each hover id must directly follow its
    // normal one.
    const int h = isHovered() ? 1 : 0;
    auto box = [] (juce::Point<int> a, juce::Point<int> b)
    {
        // Two pixels on every side turn the line between two points into a bar 4 pixels thick.
        return juce::Rectangle<float> ((float) juce::jmin (a.x, b.x) - 2.0f, (float) juce::jmin (a.y, b.y) - 2.0f,
                                       (float) std::abs (a.x - b.x) + 4.0f, (float) std::abs (a.y - b.y) + 4.0f);
    };

    g.setColour (findColour (trackColourId + h));
    g.fillRoundedRectangle (box (valueToPoint (getMinimum()), valueToPoint (getMaximum())), 5.0f);

    const auto lowerPoint = valueToPoint (getMinValue()).toFloat();
    const auto upperPoint = valueToPoint (getMaxValue()).toFloat();
    g.setColour (findColour (rangeColourId + h));
    g.fillRect (box (lowerPoint.toInt(), upperPoint.toInt()));

    g.setColour (findColour (thumbColourId + h));
    // The lower thumb is drawn last and so lies on top where the two overlap.
    for (auto [point, thumb] : { std::pair { upperPoint, Thumb::upper }, std::pair { lowerPoint, Thumb::lower } })
    {
        const float r = radiusOf (thumb);
        g.fillEllipse (juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (point));
    }
}
} // namespace qv_gui
