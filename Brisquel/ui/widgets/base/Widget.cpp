/*
 * Keeps the interaction state that widgets share and asks for a repaint when it changes. Mouse
 * events arrive through the tracker and focus events through the overrides, and both end in
 * stateChanged(); painting then asks isHovered(), isPressed() and isFocusVisible() for the current
 * state.
 */
#include "Widget.h"

#include "ModalLayer.h"
#include "MotionRoot.h"
#include "PixelGrid.h"

#include <Brisquel/ui/theme/Palette.h>

namespace bq2::widgets
{
Widget::Widget()
{
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
    // A separate listener, so a subclass can override the mouse methods without calling the base
    // and the repaints still happen.
    addMouseListener (&tracker, false);
}

Widget::~Widget()
{
    // The tracker is a member and is destroyed before the juce::Component base, so it has to leave
    // the listener list first.
    removeMouseListener (&tracker);
}

bool Widget::isHovered() const
{
    return isEnabled() && isMouseOver (true);
}

bool Widget::isPressed() const
{
    return isEnabled() && isMouseButtonDown (true);
}

bool Widget::isFocusVisible() const
{
    return keyboardFocusShown && hasKeyboardFocus (false);
}

void Widget::paintFocusRing (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius) const
{
    if (! isFocusVisible())
        return;

    constexpr float thickness = 2.0f;
    g.setColour (theme::Palette::focusRing);
    const auto grid = pixelScale (g, *this);
    if (grid.isWhole())
    {
        // The stroke is centred on its path, so moving the path in by 1 keeps the 2 px ring inside
        // r.
        g.drawRoundedRectangle (r.getX() + 1.0f, r.getY() + 1.0f, juce::jmax (r.getWidth() - 2.0f, 0.0f),
                                juce::jmax (r.getHeight() - 2.0f, 0.0f), juce::jmax (cornerRadius - 1.0f, 0.0f), thickness);
        return;
    }

    juce::Path ring;
    ring.addRoundedRectangle (snapRectToPixels (grid, r), cornerRadius);
    ring.addRoundedRectangle (insetSnapped (grid, r, thickness), juce::jmax (cornerRadius - thickness, 0.0f));
    ring.setUsingNonZeroWinding (false);
    g.fillPath (ring);
}

bool Widget::isActivationKey (const juce::KeyPress& key) const
{
    const auto plain = ! key.getModifiers().isAnyModifierKeyDown();
    if (! plain)
        return false;
    if (key.getKeyCode() == juce::KeyPress::returnKey)
        return true;
    return key.getKeyCode() == juce::KeyPress::spaceKey && findParentComponentOfClass<ModalLayer>() != nullptr;
}

bool Widget::releasedInside (const juce::MouseEvent& e)
{
    // The event may have been sent to another component, so its position is converted before the
    // tests.
    const auto position = e.getEventRelativeTo (this).getPosition();
    return ! e.mods.isRightButtonDown() && getLocalBounds().contains (position) && hitTest (position.x, position.y);
}

void Widget::parentHierarchyChanged()
{
    motion::Animator* found = nullptr;
    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* root = dynamic_cast<MotionRoot*> (p))
        {
            found = &root->animator();
            break;
        }

    // The nearest root wins, and without one the animator becomes null. The new value is stored
    // before the call, so an override of animatorChanged() already sees it through getAnimator().
    if (found != animator)
    {
        animator = found;
        animatorChanged();
    }
}

void Widget::enablementChanged()
{
    repaint();
}

void Widget::focusGained (FocusChangeType cause)
{
    // Set before stateChanged(), because an override may ask isFocusVisible().
    keyboardFocusShown = cause != focusChangedByMouseClick;
    stateChanged();
}

void Widget::focusLost (FocusChangeType)
{
    keyboardFocusShown = false;
    stateChanged();
}
} // namespace bq2::widgets
