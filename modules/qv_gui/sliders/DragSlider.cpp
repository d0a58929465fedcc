/*
 * Maps the mouse's height straight to a value between two insets, and back again for the thumb. A
 * press records the thumb's height as an anchor and opens a drag notification; followMouse() then
 * sets the value, either from the mouse itself or, in fine mode, from a point near the anchor.
 */
#include "DragSlider.h"

namespace qv_gui
{
DragSlider::DragSlider()
{
    setSliderStyle (LinearVertical);
    setTextBoxStyle (NoTextBox, true, 0, 0);
    setWantsKeyboardFocus (true);
}

void DragSlider::setLimits (juce::Range<double> limits)
{
    lowerLimit = limits.getStart();
    upperLimit = limits.getEnd();
}

double DragSlider::yToValue (int y) const
{
    const int h = getHeight();
    const int span = h - bottomInset - topInset;
    // The inner jmax keeps the bounds in order when the insets exceed the height.
    const double clampedY = juce::jlimit (topInset, juce::jmax (topInset, h - bottomInset), y);
    const double q = span > 0 ? juce::jlimit (0.0, 1.0, (clampedY - topInset) / span) : 0.0;
    // With height 110, top inset 10 and no bottom inset, y 35 is a quarter of the way down the
    // span of 100, which gives 75 in a range of 0 to 100.
    return getMinimum() + (getMaximum() - getMinimum()) * (1.0 - q);
}

int DragSlider::valueToY (double value) const
{
    const double range = getMaximum() - getMinimum();
    const double p = range > 0.0 ? juce::jlimit (0.0, 1.0, (value - getMinimum()) / range) : 0.0;
    return topInset + juce::roundToInt ((getHeight() - bottomInset - topInset) * (1.0 - p));
}

void DragSlider::mouseDown (const juce::MouseEvent& e)
{
    anchorY = valueToY (getValue());
    if (e.mods.isAltDown())
    {
        if (onAltClick)
            onAltClick();
        else
            juce::Slider::mouseDoubleClick (e);
        return;
    }
    // Ends a gesture still open before the next one starts; assigning alone would announce the new
    // start first.
    drag.reset();
    drag = std::make_unique<ScopedDragNotification> (*this);
}

void DragSlider::mouseDrag (const juce::MouseEvent& e)
{
    juce::Slider::mouseDrag (e);
    followMouse (e.getPosition().y, e.mods);
}

void DragSlider::followMouse (int y, juce::ModifierKeys mods)
{
    if (getHeight() == 0 || mods.isAltDown())
        return;

    double value;
    if (mods.isShiftDown() || mods.isCtrlDown())
    {
        setMouseCursor (juce::MouseCursor::NoCursor);
        // With the anchor at 100, a mouse at 150 counts as 110. Integer division drops remainders,
        // so moves under 5 pixels leave the anchor's value.
        value = yToValue (anchorY + (y - anchorY) / 5);
    }
    else
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        value = yToValue (y);
    }
    if (lowerLimit != upperLimit)
        value = juce::jlimit (lowerLimit, upperLimit, value);
    setValue (value, juce::sendNotificationAsync);
}

void DragSlider::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    if (! (isMouseButtonDown (false) || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()))
        return;

    const bool fine = mods.isShiftDown() || mods.isCtrlDown();
    // Entering fine mode re-anchors at the thumb, so the value does not jump.
    if (fine && ! fineMode)
        anchorY = valueToY (getValue());
    followMouse (getMouseXYRelative().y, mods);
    fineMode = fine;
}

void DragSlider::mouseUp (const juce::MouseEvent&)
{
    drag.reset();
}

void DragSlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    setMouseCursor (juce::MouseCursor::NormalCursor);
    drag.reset();
}
} // namespace qv_gui
