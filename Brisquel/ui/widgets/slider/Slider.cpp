/*
 * Draws a horizontal slider and turns mouse, wheel, keyboard, typed and accessibility input into
 * value changes. These inputs meet in setValueFromUser, which snaps to the range, drops changes
 * that make no difference and then tells the owner; values from the model enter through setValue
 * or setValueImmediately, which never call onChange. The stored value is the final one at once,
 * and the glide only holds the position being drawn. While the user types, a text field covers the
 * value text, and a global mouse listener commits it on a press elsewhere.
 */
#include "Slider.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>
#include <Brisquel/ui/widgets/scroll/ScrollArea.h>
#include <Brisquel/ui/widgets/textfield/TextField.h>

namespace bq2::widgets
{
using theme::Palette;

namespace
{
constexpr double glideSeconds = 0.24;
constexpr int thumbSize = 12;
constexpr int editorWidth = 96;

// Owners may leave callbacks unset, and calling an empty std::function throws.
void call (const std::function<void()>& f)
{
    if (f != nullptr)
        f();
}

// Lets assistive technology read and set the value. Edits take the same route as key presses, so
// the owner sees an ordinary gesture for them.
class SliderValueInterface : public juce::AccessibilityValueInterface
{
public:
    explicit SliderValueInterface (Slider& s) : slider (s) {}

    bool isReadOnly() const override { return ! slider.isEnabled(); }
    double getCurrentValue() const override { return slider.getValue(); }
    void setValue (double newValue) override
    {
        // A NaN would slip through the clamp in snap and be stored, because comparisons with it
        // are false.
        if (std::isfinite (newValue) && slider.isEnabled())
            slider.setValueFromUser (newValue);
    }
    juce::String getCurrentValueAsString() const override { return slider.getValueString(); }
    void setValueAsString (const juce::String& text) override { slider.commitTypedText (text); }
    AccessibleValueRange getRange() const override
    {
        // The lower bound has to come first here, whichever way round the range was given.
        const auto& r = slider.getRange();
        return { { juce::jmin (r.start, r.end), juce::jmax (r.start, r.end) }, r.defaultStep() };
    }

private:
    Slider& slider;
};
} // namespace

Slider::Slider (const juce::String& sliderTitle) : title (sliderTitle), valueColour (Palette::text)
{
    Widget::setTitle (title);
    setSize (260, 38);
}

Slider::~Slider()
{
    // The desktop holds a plain pointer to the presses member, so it must be unregistered before
    // that member goes. A drag still running is closed so that its onGestureStart gets a matching
    // end.
    setPresses (false);
    if (dragging)
        endDrag();
    retiredEditor.reset();
    typingEditor.reset();
    glide.reset();
}

void Slider::setValue (double newValue)
{
    // Read before value changes: with no glide running, the shown position is computed from value
    // itself. During a glide it is the position in flight, so a new target continues from there
    // without a jump.
    const double from = shownProportion();
    value = range.snap (newValue);
    if (glide != nullptr)
    {
        glide->jumpTo ((float) from);
        glide->animateTo ((float) range.toProportion (value), glideSeconds, motion::Easing::standard());
    }
    repaint();
    // Reports the new target even when there is no animator; during a glide the callback set in
    // animatorChanged reports the steps in between.
    call (onDisplayChange);
}

void Slider::setValueImmediately (double newValue)
{
    const double v = range.snap (newValue);
    // Done before the comparison, because value already holds the target while a glide runs.
    // Setting that same value must still bring the thumb there at once.
    if (glide != nullptr)
        glide->jumpTo ((float) range.toProportion (v));
    if (v != value)
    {
        value = v;
        repaint();
    }
}

void Slider::setValueFromUser (double newValue)
{
    const double v = range.snap (newValue);
    if (glide != nullptr)
        glide->jumpTo ((float) range.toProportion (v));
    // A drag inside one grid step ends here, so onChange fires once per grid value reached and not
    // once per mouse move.
    if (v == value)
        return;

    // A key press gives start, change, end. During a drag gestureActive is already set, so only
    // the change is sent and the whole drag stays one gesture.
    const bool ownGesture = ! gestureActive;
    if (ownGesture)
        call (onGestureStart);
    // Stored before onChange runs, so a callback that asks for getValue gets the new value.
    value = v;
    repaint();
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
    if (onChange != nullptr)
        onChange (v);
    if (ownGesture)
        call (onGestureEnd);
}

void Slider::setRange (const ValueRange& newRange)
{
    range = newRange;
    // The old value may lie outside the new range: 0.8 becomes 0.5 when the range shrinks to
    // 0..0.5. No callback reports this, so an owner that cares must read the value back.
    value = range.snap (value);
    if (glide != nullptr)
        glide->jumpTo ((float) range.toProportion (value));
    repaint();
}

void Slider::setTitle (const juce::String& newTitle)
{
    title = newTitle;
    Widget::setTitle (title);
    repaint();
}

void Slider::setShowsValueLine (bool shouldShow)
{
    showsValueLine = shouldShow;
    repaint();
}

void Slider::setValueColour (juce::Colour colour)
{
    valueColour = colour;
    repaint();
}

void Slider::setFormatter (std::function<juce::String (double)> newFormatter)
{
    formatter = std::move (newFormatter);
    repaint();
}

void Slider::setParser (std::function<std::optional<double> (const juce::String&)> newParser)
{
    parser = std::move (newParser);
}

juce::String Slider::textOf (double v) const
{
    if (formatter != nullptr)
        return formatter (v);
    // Without a formatter the grid decides the decimals: an interval of 1 shows none, 0.1 shows
    // one, and 0.01 or no grid at all shows two.
    const int decimals = range.interval >= 1.0 ? 0 : range.interval >= 0.1 ? 1 : 2;
    return formatFixed (v, decimals);
}

juce::String Slider::getValueString() const
{
    return textOf (value);
}

juce::String Slider::getValueText() const
{
    // fromProportion snaps, so the running number shows only values the slider can really take.
    if (isGliding())
        return textOf (range.fromProportion (glide->getValue()));
    return getValueString();
}

bool Slider::isGliding() const
{
    return glide != nullptr && glide->isAnimating();
}

double Slider::shownProportion() const
{
    if (isGliding())
        return glide->getValue();
    return range.toProportion (value);
}

juce::Rectangle<int> Slider::trackArea() const
{
    // The strip that accepts drags is the bottom 18 pixels, much taller than the drawn line so
    // that it is easy to hit. At the default height of 38 it starts at y = 20.
    const int h = juce::jmin (getHeight(), 18);
    return { 0, getHeight() - h, getWidth(), h };
}

juce::Rectangle<float> Slider::thumbBounds() const
{
    const auto strip = trackArea().toFloat();
    // The thumb stays inside the component, so its left edge travels the width less the thumb. At
    // width 260 that is 248 pixels, and the proportion 0.5 puts it at x = 124.
    const float x = (float) (getWidth() - thumbSize) * (float) shownProportion();
    return { x, strip.getY() + strip.getHeight() / 2.0f - 6.0f, (float) thumbSize, (float) thumbSize };
}

double Slider::valueAt (int x) const
{
    const int span = getWidth() - thumbSize;
    // Too narrow for the thumb to travel: keep the value instead of dividing by zero.
    if (span <= 0)
        return value;
    // The inverse of thumbBounds, with the pointer taken as the thumb's centre: x = 130 at width
    // 260 gives 124 / 248 = 0.5. Positions beyond the ends are clamped by fromProportion.
    return range.fromProportion ((double) (x - thumbSize / 2) / (double) span);
}

void Slider::resetToDefault()
{
    if (isEnabled())
        setValueFromUser (range.defaultValue);
}

void Slider::beginDragAt (juce::Point<int> local)
{
    // A second press during a drag is ignored, which keeps gesture starts and ends paired.
    if (! trackArea().contains (local) || ! isEnabled() || dragging)
        return;
    // Set before the first value change, so the jump to the pointer below belongs to the drag's
    // gesture.
    dragging = gestureActive = true;
    hold = bq_ui::InteractionHold::acquire (*this);
    call (onGestureStart);
    // Pressing on the thumb, with 2 pixels of slack, leaves the value alone; pressing elsewhere on
    // the track moves it to the pointer.
    if (! thumbBounds().expanded (2.0f).contains (local.toFloat()))
        setValueFromUser (valueAt (local.x));
    repaint();
}

void Slider::dragTo (juce::Point<int> local)
{
    if (dragging)
        setValueFromUser (valueAt (local.x));
}

void Slider::endDrag()
{
    // Mouse-ups also arrive after right clicks and Alt-clicks, which started no drag.
    if (! dragging)
        return;
    hold.release();
    // Cleared before the callback, so a change made from within onGestureEnd opens a gesture of
    // its own.
    dragging = gestureActive = false;
    call (onGestureEnd);
    repaint();
}

void Slider::cancelDragIfUnreachable()
{
    if (dragging && (! isEnabled() || ! isShowing()))
        endDrag();
}

void Slider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    if (e.mods.isAltDown())
    {
        // No drag is started, so the mouse moves and the mouse-up that follow have no effect.
        resetToDefault();
        return;
    }
    beginDragAt (e.getPosition());
}

void Slider::mouseDrag (const juce::MouseEvent& e)
{
    dragTo (e.getPosition());
}

void Slider::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

void Slider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // With a value line, only a double click above the track opens the editor, as the track is for
    // dragging. Without one, the whole slider opens it.
    if (showsValueLine && trackArea().contains (e.getPosition()))
        return;
    startTyping();
}

bool Slider::wheelBelongsToScrollArea() const
{
    auto* area = findParentComponentOfClass<ScrollArea>();
    if (area == nullptr || area->getViewedComponent() == nullptr)
        return false;
    // Content that fits its view cannot scroll, so the wheel is then free to change the slider.
    return area->getViewedComponent()->getHeight() > area->getViewHeight();
}

void Slider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled() || wheelBelongsToScrollArea())
    {
        // The base class passes the event on to the parent, which is how it reaches the scroll
        // area.
        Component::mouseWheelMove (e, wheel);
        return;
    }
    applyWheel (wheel, e.mods.isShiftDown());
}

void Slider::applyWheel (const juce::MouseWheelDetails& wheel, bool fine)
{
    // wheelRemainder keeps the part of a step left over, so slow trackpad movement adds up over
    // several events.
    const int steps = wheelToSteps (wheel.deltaX, wheel.deltaY, wheel.isReversed, wheelStepping (wheel.isSmooth),
                                    wheelRemainder);
    if (steps != 0)
        setValueFromUser (range.stepBy (value, steps, range.stepSize (fine)));
}

void Slider::stepByDefault (double steps)
{
    setValueFromUser (range.stepBy (value, steps, range.defaultStep()));
}

bool Slider::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Combinations with these modifiers are left to the parents, such as the editor's shortcuts.
    if (! isEnabled() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    // Shift makes key steps ten times larger, whereas it makes wheel steps finer.
    const double many = mods.isShiftDown() ? 10.0 : 1.0;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey)
        startTyping();
    else if (code == juce::KeyPress::pageUpKey)
        stepByDefault (10.0);
    else if (code == juce::KeyPress::pageDownKey)
        stepByDefault (-10.0);
    else if (code == juce::KeyPress::homeKey)
        setValueFromUser (range.start);
    else if (code == juce::KeyPress::endKey)
        setValueFromUser (range.end);
    else if (code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey)
        stepByDefault (-many);
    else if (code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey)
        stepByDefault (many);
    else
        return false;
    // A handled key counts as used even when the value is already at its limit and cannot move.
    return true;
}

void Slider::setPresses (bool shouldListen)
{
    // Keeps adding and removing strictly paired, however often the editor opens and closes.
    if (shouldListen == presses.registered)
        return;
    presses.registered = shouldListen;
    if (shouldListen)
        juce::Desktop::getInstance().addGlobalMouseListener (&presses);
    else
        juce::Desktop::getInstance().removeGlobalMouseListener (&presses);
}

void Slider::Presses::mouseDown (const juce::MouseEvent& e)
{
    // Hears presses in all of the program's windows. Clicking something that takes no keyboard
    // focus would not trigger onFocusLost, so the typed text is committed here. Presses inside the
    // field only move its caret.
    auto* editor = slider.typingEditor.get();
    if (editor == nullptr || e.eventComponent == editor || editor->isParentOf (e.eventComponent))
        return;
    slider.commitTypedText (editor->getText());
}

void Slider::startTyping()
{
    if (! isEnabled() || typingEditor != nullptr)
        return;
    typingEditor = std::make_unique<TextField> (title);
    typingEditor->setJustification (juce::Justification::centredRight);
    // Kept so that commitTypedText can tell whether the user edited anything.
    startText = getValueString();
    typingEditor->setText (startText);
    auto* editor = typingEditor.get();
    editor->onReturn = [this, editor] { commitTypedText (editor->getText()); };
    editor->onFocusLost = [this, editor] { commitTypedText (editor->getText()); };
    editor->onEscape = [this] { closeEditor(); };
    addAndMakeVisible (*editor);
    setPresses (true);
    resized();
    // JUCE can give the keyboard focus only to a component that is showing.
    if (isShowing())
        editor->focusAndMoveCaretToEnd();
    repaint();
}

bool Slider::commitTypedText (const juce::String& text)
{
    // The shown text may be rounded. A value of 0.333 shown as 0.33 must stay 0.333 when the field
    // is left untouched. Must be worked out before closeEditor, which clears typingEditor.
    const bool unchanged = typingEditor != nullptr && text == startText;
    std::optional<double> parsed;
    if (parser != nullptr)
    {
        if (const auto v = parser (text))
            parsed = range.snap (*v);
    }
    // Also reached when the custom parser gives up, so a plain number is still accepted.
    if (! parsed.has_value())
        parsed = range.parseText (text, ValueUnit::none);

    closeEditor();
    if (unchanged)
        return true;
    // The editor is closed by now; unreadable text just leaves the old value in place.
    if (! parsed.has_value() || ! isEnabled())
        return false;
    setValueFromUser (*parsed);
    return true;
}

void Slider::closeEditor()
{
    if (typingEditor == nullptr)
        return;
    setPresses (false);
    // Asked before the field is removed, since removal takes the focus away from it.
    const bool hadFocus = typingEditor->hasKeyboardFocus (true);
    // The editor may be running one of its own callbacks: keep it alive until the next close.
    retiredEditor = std::move (typingEditor);
    // Removing a focused field makes it lose focus, which would otherwise commit the text a second
    // time, even after Escape.
    retiredEditor->onReturn = retiredEditor->onFocusLost = retiredEditor->onEscape = nullptr;
    removeChildComponent (retiredEditor.get());
    // Hands the focus back to the slider so that the arrow keys work straight after typing.
    if (hadFocus && isShowing())
        grabKeyboardFocus();
    repaint();
}

void Slider::resized()
{
    if (typingEditor == nullptr)
        return;
    const int w = juce::jmin (getWidth(), editorWidth);
    typingEditor->setBounds (getWidth() - w, showsValueLine ? -2 : (getHeight() - 20) / 2, w, 20);
}

void Slider::paint (juce::Graphics& g)
{
    DisabledAlpha fade (g, *this);
    const float w = (float) getWidth();

    if (showsValueLine)
    {
        const auto font = theme::font (12.0f, 400);
        const juce::Rectangle<float> line (0.0f, 0.0f, w, (float) juce::jmin (getHeight(), 16));
        float valueWidth = 0.0f;
        if (typingEditor != nullptr)
        {
            // The field covers this space, so no value text is drawn and the title is shortened to
            // fit beside it.
            valueWidth = juce::jmin (w, (float) editorWidth);
        }
        else
        {
            const auto text = getValueText();
            valueWidth = juce::jmin (std::ceil (theme::textWidth (font, text)), w);
            drawText (g, text, line.withLeft (w - valueWidth), font, valueColour, juce::Justification::centredRight);
        }
        const float left = w - valueWidth;
        // Leaves 8 pixels between title and value, or less when there is no room, so the width
        // cannot turn negative.
        drawText (g, title, line.withWidth (left - juce::jmin (8.0f, left)), font, Palette::textMuted,
                  juce::Justification::centredLeft);
    }

    const auto strip = trackArea().toFloat();
    paintFocusRing (g, strip, 5.0f);
    g.setColour (Palette::lineStrong);
    g.fillRoundedRectangle ({ 0.0f, strip.getCentreY() - 1.5f, w, 3.0f }, 2.0f);
    g.setColour (Palette::text);
    // Drawn last so that the thumb lies over the track line.
    g.fillEllipse (thumbBounds());
}

std::unique_ptr<juce::AccessibilityHandler> Slider::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::slider, juce::AccessibilityActions {},
        juce::AccessibilityHandler::Interfaces { std::make_unique<SliderValueInterface> (*this) });
}

void Slider::animatorChanged()
{
    // A glide belongs to one animator, so it is rebuilt at the current value's position, which
    // drops any motion in progress. With no animator glide stays null and values change at once.
    glide.reset();
    if (auto* found = getAnimator())
        glide = std::make_unique<motion::AnimatedValue> (*found, (float) range.toProportion (value),
                                                         [this] (float)
                                                         {
                                                             repaint();
                                                             // Lets the owner refresh text taken from
                                                             // getValueText while the thumb moves.
                                                             call (onDisplayChange);
                                                         });
}

void Slider::enablementChanged()
{
    Widget::enablementChanged();
    cancelDragIfUnreachable();
}

void Slider::visibilityChanged()
{
    cancelDragIfUnreachable();
}

void Slider::parentHierarchyChanged()
{
    Widget::parentHierarchyChanged();
    // A slider taken out of its window gets no mouse-up, so the open gesture is ended here.
    cancelDragIfUnreachable();
}
} // namespace bq2::widgets
