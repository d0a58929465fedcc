/*
 * Turns pointer drags, keys, double-clicks and accessibility writes into one clamped integer
 * position and reports it to the owner through callbacks. Pointer input runs through beginDragAt,
 * dragTo and endDrag, which share the dragging flag and the remembered start; the last two do
 * nothing until the first has set the flag. Drag, highlight and enablement changes meet in
 * stateChanged, which aims the fade that paint reads through highlightLevel. Nothing here lays out
 * the panels, so moving the divider on screen is up to whoever handles the callbacks.
 */
#include "Splitter.h"

#include <Brisquel/ui/theme/Palette.h>

namespace bq2::widgets
{
using theme::Palette;

namespace
{
constexpr double fadeSeconds = 0.15;

class SplitterValueInterface : public juce::AccessibilityValueInterface
{
public:
    explicit SplitterValueInterface (Splitter& s) : splitter (s) {}

    bool isReadOnly() const override { return ! splitter.isEnabled(); }
    double getCurrentValue() const override { return splitter.getPosition(); }
    void setValue (double newValue) override { splitter.setPositionFromAccessibility (newValue); }
    juce::String getCurrentValueAsString() const override { return juce::String (splitter.getPosition()); }
    void setValueAsString (const juce::String& text) override { setValue (text.trim().getDoubleValue()); }
    AccessibleValueRange getRange() const override
    {
        return { { (double) splitter.getMinimum(), (double) splitter.getMaximum() }, (double) splitter.getKeyStep() };
    }

private:
    // The component owns the accessibility handler and the handler owns this object, so the
    // reference stays valid.
    Splitter& splitter;
};
} // namespace

Splitter::Splitter (const juce::String& title, bool isHorizontal)
    : horizontal (isHorizontal), keyStep (isHorizontal ? 4 : 16)
{
    setTitle (title);
    updateCursorAndClicks();
    if (horizontal)
        setSize (80, 8);
    else
        setSize (8, 80);
}

Splitter::~Splitter() = default;

void Splitter::setPosition (int newPosition)
{
    const int q = clamp (newPosition);
    if (q == position)
        return;
    // Stored before the callbacks run, so an owner that calls getPosition from onPositionChange
    // reads the new value.
    position = q;
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
    if (onPositionChange != nullptr)
        onPositionChange (q);
}

void Splitter::setPositionSilently (int newPosition)
{
    position = clamp (newPosition);
}

void Splitter::setLimits (int newMinimum, int newMaximum)
{
    minimum = newMinimum;
    maximum = newMaximum;
    // A position outside the new limits is pulled in without calling onPositionChange, so the
    // owner has to read it back.
    position = clamp (position);
}

void Splitter::setHighlightEnabled (bool shouldHighlight)
{
    highlightEnabled = shouldHighlight;
    stateChanged();
}

void Splitter::setPositionFromAccessibility (double newValue)
{
    // NaN passes through a range limit and has no int value, so it is turned away before the cast.
    if (! isEnabled() || ! std::isfinite (newValue))
        return;
    const double limited = juce::jlimit ((double) minimum, (double) maximum, newValue);
    // Halves go to the even neighbour in the default rounding mode: 62.5 gives 62 and 63.5 gives
    // 64.
    position = (int) std::nearbyint (limited);
    if (onPositionChange != nullptr)
        onPositionChange (position);
}

void Splitter::activate()
{
    if (! isEnabled())
        return;
    if (onActivate != nullptr)
        onActivate();
    else
        setPosition (defaultPosition);
}

// Dragging usually makes the owner move this component, which would shift local coordinates under
// a resting pointer. The parent's coordinates stay put.
juce::Point<int> Splitter::inParent (const juce::MouseEvent& e) const
{
    auto* parent = getParentComponent();
    return parent != nullptr ? e.getEventRelativeTo (parent).getPosition() : e.getPosition() + getBounds().getPosition();
}

void Splitter::beginDragAt (juce::Point<int> point)
{
    if (! isEnabled())
        return;
    dragging = true;
    dragStartPoint = point;
    // Each later move is measured from this fixed start, so clamping loses nothing: from 200 with
    // a maximum of 300, a pull of 150 proposes 350, and coming back to 80 gives 280.
    dragStartPosition = position;
    stateChanged();
}

void Splitter::dragTo (juce::Point<int> point)
{
    if (! dragging)
        return;
    const int d = horizontal ? point.y - dragStartPoint.y : point.x - dragStartPoint.x;
    const int proposed = (inverted ? -d : d) + dragStartPosition;
    if (onDrag != nullptr)
        onDrag (proposed);
    setPosition (proposed);
}

void Splitter::endDrag()
{
    if (! dragging)
        return;
    // Cleared before the callback, so when disabling ends a drag, the mouse release that follows
    // does not report a second end.
    dragging = false;
    stateChanged();
    if (onDragEnd != nullptr)
        onDragEnd();
}

void Splitter::mouseDown (const juce::MouseEvent& e)
{
    // Without beginDragAt the flag stays false, so the drag and release events of a right press
    // are ignored too.
    if (! e.mods.isRightButtonDown())
        beginDragAt (inParent (e));
}

void Splitter::mouseDrag (const juce::MouseEvent& e)
{
    dragTo (inParent (e));
}

void Splitter::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

void Splitter::mouseDoubleClick (const juce::MouseEvent&)
{
    activate();
}

bool Splitter::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Returning false lets shortcuts with these modifiers travel on to other key handlers; Shift
    // is not checked.
    if (! isEnabled() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    const int step = inverted ? -keyStep : keyStep;
    const int code = key.getKeyCode();
    const int forward = horizontal ? juce::KeyPress::downKey : juce::KeyPress::rightKey;
    const int backward = horizontal ? juce::KeyPress::upKey : juce::KeyPress::leftKey;
    if (code == forward)
        setPosition (position + step);
    else if (code == backward)
        setPosition (position - step);
    else if (code == juce::KeyPress::returnKey)
        activate();
    else if (code == juce::KeyPress::homeKey)
        setPosition (minimum);
    else if (code == juce::KeyPress::endKey)
        setPosition (maximum);
    else
        return false;
    // Also reached when the position is already at its limit, so an arrow key there is still
    // consumed.
    return true;
}

bool Splitter::isHighlighted() const
{
    return highlightEnabled && isEnabled() && (dragging || isHovered() || isFocusVisible());
}

float Splitter::highlightLevel() const
{
    if (animation != nullptr)
        return animation->getValue();
    return isHighlighted() ? 1.0f : 0.0f;
}

void Splitter::stateChanged()
{
    if (animation != nullptr)
        animation->animateTo (isHighlighted() ? 1.0f : 0.0f, fadeSeconds, motion::Easing::gentle());
    // Needed besides the fade: focus or dragging can change the line's colour while the level
    // stays at 1.
    repaint();
}

void Splitter::animatorChanged()
{
    // The old value is tied to the previous animator, so it goes first. Its successor starts at
    // its target and therefore does not fade in.
    animation.reset();
    if (auto* found = getAnimator())
        animation = std::make_unique<motion::AnimatedValue> (*found, isHighlighted() ? 1.0f : 0.0f,
                                                             [this] (float) { repaint(); });
}

void Splitter::updateCursorAndClicks()
{
    const bool enabled = isEnabled();
    // While disabled, clicks fall through to whatever lies behind the divider.
    setInterceptsMouseClicks (enabled, false);
    setMouseCursor (! enabled ? juce::MouseCursor::NormalCursor
                    : horizontal ? juce::MouseCursor::UpDownResizeCursor
                                 : juce::MouseCursor::LeftRightResizeCursor);
}

void Splitter::enablementChanged()
{
    Widget::enablementChanged();
    // Disabling in mid-drag closes the drag here, so the owner still gets its onDragEnd.
    if (! isEnabled())
        endDrag();
    updateCursorAndClicks();
    stateChanged();
}

void Splitter::paint (juce::Graphics& g)
{
    const float level = highlightLevel();
    if (level <= 0.0f)
        return;
    const auto b = getLocalBounds().toFloat();
    // The line is 2 pixels thick and centred: at 8 by 80 a vertical one lies at x = 3 from y = 8
    // to 72. Under 16 pixels of height, jmax keeps its length at 0 instead of negative.
    const auto line = horizontal ? juce::Rectangle<float> (b.getX(), b.getY() + (b.getHeight() - 2.0f) / 2.0f, b.getWidth(), 2.0f)
                                 : juce::Rectangle<float> (b.getX() + (b.getWidth() - 2.0f) / 2.0f, b.getY() + 8.0f, 2.0f,
                                                           juce::jmax (b.getHeight() - 16.0f, 0.0f));
    const auto colour = isFocusVisible() ? Palette::focusRing : dragging ? Palette::textMuted : Palette::decoration;
    g.setColour (colour.withMultipliedAlpha (level));
    g.fillRoundedRectangle (line, 1.0f);
}

std::unique_ptr<juce::AccessibilityHandler> Splitter::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::slider, juce::AccessibilityActions {},
        juce::AccessibilityHandler::Interfaces { std::make_unique<SplitterValueInterface> (*this) });
}
} // namespace bq2::widgets
