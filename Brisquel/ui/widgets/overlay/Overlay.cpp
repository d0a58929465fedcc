/*
 * Shows floating panels above the other components of a motion root and fades them in and out.
 * Popover and Tooltip compute their bounds in root coordinates, set them and call open(), which
 * attaches the panel, starts the fade and ends in opened(). close() clears openFlag at once, but
 * the panel stays visible until the fade reaches zero and its callback hides it. Bounds include a
 * margin for the shadow, which getContentBounds() takes off again for painting and hit testing.
 */
#include "Overlay.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/widgets/base/MotionRoot.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>
#include <qv_util/gui/PanelFocusTraverser.h>

namespace bq2::widgets
{
using theme::Palette;

namespace
{
constexpr motion::Easing fadeOut { 0.4f, 0.0f, 1.0f, 1.0f };
constexpr int inset = 8;

/** Below the anchor when it fits, else above, else pinned inside the root's insets. */
int placeVertically (int below, int above, int height, juce::Rectangle<int> root)
{
    // In a root 400 high the panel may use 8 to 392. With a height of 100 and below at 300 it
    // would end at 400, so the place above is tried; if that starts before 8, the panel is pinned
    // at 292. One too tall for the root starts at the top.
    const int top = root.getY() + inset;
    const int bottom = top + juce::jmax (root.getHeight() - 2 * inset, 0);
    if (below + height <= bottom)
        return below;
    if (above >= top)
        return above;
    return juce::jmax (top, bottom - height);
}

// A component paints only within its bounds, so these have to include the shadow.
juce::Rectangle<int> withShadowMargin (int x, int y, int w, int h)
{
    return { x - Overlay::shadowMargin, y - Overlay::shadowMargin, w + 2 * Overlay::shadowMargin,
             h + 2 * Overlay::shadowMargin };
}
} // namespace

juce::Component& findMotionRoot (juce::Component& component)
{
    juce::Component* outermost = nullptr;
    juce::Component* top = &component;
    // The walk does not stop at the first motion root: with nested ones the outermost wins, and
    // without one the top-level component serves.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (dynamic_cast<MotionRoot*> (c) != nullptr)
            outermost = c;
        top = c;
    }
    return outermost != nullptr ? *outermost : *top;
}

Overlay::Overlay()
{
    setVisible (false);
    setMouseClickGrabsKeyboardFocus (true);
}

Overlay::~Overlay() = default;

juce::Rectangle<int> Overlay::getContentBounds() const
{
    const auto b = getLocalBounds();
    return { b.getX() + shadowMargin, b.getY() + shadowMargin, juce::jmax (b.getWidth() - 2 * shadowMargin, 0),
             juce::jmax (b.getHeight() - 2 * shadowMargin, 0) };
}

void Overlay::open (juce::Component& root, double durationSeconds)
{
    // Added without being shown, so it does not appear before its alpha is set below.
    if (getParentComponent() != &root)
        root.addChildComponent (this);
    openFlag = true;
    // An earlier close() has switched the clicks off; reopening, even in the middle of the
    // fade-out, brings back the saved settings.
    if (savedClicksValid)
    {
        setInterceptsMouseClicks (savedAllowClicks, savedAllowClicksOnChildren);
        savedClicksValid = false;
    }
    // Raises the panel without taking the focus, which is left to opened().
    toFront (false);
    if (fade != nullptr)
    {
        fade->jumpTo (0.0f);
        fade->animateTo (1.0f, durationSeconds, motion::Easing::standard());
    }
    // Without an animator the panel appears at full strength at once.
    setAlpha (fade != nullptr ? fade->getValue() : 1.0f);
    setVisible (true);
    opened();
}

void Overlay::close()
{
    // Makes a second call harmless: aboutToClose() and onClose run once per opening, and the click
    // settings saved below are not overwritten with the disabled ones.
    if (! openFlag)
        return;
    openFlag = false;
    aboutToClose();

    // A panel that is fading out must not catch clicks meant for what lies beneath it.
    getInterceptsMouseClicks (savedAllowClicks, savedAllowClicksOnChildren);
    savedClicksValid = true;
    setInterceptsMouseClicks (false, false);

    if (fade != nullptr && fade->getValue() > 0.0f)
        fade->animateTo (0.0f, closeDuration(), fadeOut);
    // With nothing to animate no callback will come to hide the panel, so it is hidden here.
    if (fade == nullptr || ! fade->isAnimating())
        setVisible (false);

    // Called through a copy, so the function stays alive even if it replaces or clears onClose
    // while running.
    if (auto callback = onClose)
        callback();
}

void Overlay::animatorChanged()
{
    // The value is tied to the animator it was made with, so it is rebuilt, starting at the end
    // state that matches openFlag.
    fade.reset();
    if (auto* found = getAnimator())
        fade = std::make_unique<motion::AnimatedValue> (*found, openFlag ? 1.0f : 0.0f,
                                                        [this] (float v)
                                                        {
                                                            setAlpha (juce::jlimit (0.0f, 1.0f, v));
                                                            // The flag is checked because a fade-in starts at
                                                            // zero as well and must not hide the panel.
                                                            if (! openFlag && v <= 0.0f)
                                                                setVisible (false);
                                                        });
}

bool Overlay::anyOpenIn (juce::Component& component)
{
    for (auto* child : component.getChildren())
        if (auto* overlay = dynamic_cast<Overlay*> (child); overlay != nullptr && overlay->isOpen() && overlay->isModal())
            return true;
    return false;
}

bool Overlay::closeTopmost (juce::Component& component)
{
    // JUCE keeps the frontmost child last, so counting down finds the topmost overlay first. One
    // call closes one overlay.
    for (int i = component.getNumChildComponents(); --i >= 0;)
        if (auto* overlay = dynamic_cast<Overlay*> (component.getChildComponent (i));
            overlay != nullptr && overlay->isOpen() && overlay->isModal())
        {
            overlay->close();
            return true;
        }
    return false;
}

Popover::Popover (const juce::String& title)
{
    setTitle (title);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setWantsKeyboardFocus (true);
}

Popover::~Popover()
{
    // The desktop would otherwise keep a pointer to the destroyed presses listener.
    setListening (false);
}

void Popover::setContent (juce::Component* newContent)
{
    if (content != nullptr)
        removeChildComponent (content.getComponent());
    content = newContent;
    if (newContent != nullptr)
        addAndMakeVisible (newContent);
    resized();
}

void Popover::setPadding (juce::BorderSize<int> newPadding)
{
    padding = newPadding;
    resized();
}

// The panel takes its size from the content, unlike Dialog, which stretches the content; the
// content must therefore have its size before the popover is placed.
juce::Point<int> Popover::getPanelSize() const
{
    const int w = content != nullptr ? content->getWidth() : 0;
    const int h = content != nullptr ? content->getHeight() : 0;
    return { padding.getLeft() + padding.getRight() + w, padding.getTop() + padding.getBottom() + h };
}

void Popover::showAt (juce::Component& anchorComponent, bool alignRight, int gap)
{
    placeNextTo (anchorComponent, anchorComponent.getLocalBounds(), alignRight, gap);
}

juce::Rectangle<int> Popover::anchorBounds (juce::Rectangle<int> a, int w, int h, juce::Rectangle<int> r, bool alignRight,
                                            int gap)
{
    int x = alignRight ? a.getRight() - w : a.getX();
    // The right limit is applied first and the left one last, so a panel wider than the root keeps
    // its left edge visible. In a root 300 wide, a panel of 100 anchored at 250 moves to 292 - 100
    // = 192.
    x = juce::jmin (x, r.getX() + inset + juce::jmax (r.getWidth() - 2 * inset, 0) - w);
    x = juce::jmax (x, r.getX() + inset);
    const int y = placeVertically (a.getBottom() + gap, a.getY() - h - gap, h, r);
    return { x, y, w, h };
}

void Popover::placeNextTo (juce::Component& anchorComponent, juce::Rectangle<int> area, bool alignRight, int gap)
{
    auto& root = findMotionRoot (anchorComponent);
    // Other popovers in this root are closed before the focus is recorded, so they have already
    // handed it back.
    for (auto* child : root.getChildren())
        if (auto* other = dynamic_cast<Popover*> (child); other != nullptr && other != this)
            other->close();

    // When an open popover is placed again the focus may be inside it, so the component remembered
    // at first is kept.
    if (! isOpen())
        focusBeforeOpen = juce::Component::getCurrentlyFocusedComponent();
    anchor = &anchorComponent;

    const auto size = getPanelSize();
    // The panel becomes a child of the root, so the anchor area has to be in root coordinates.
    const auto a = root.getLocalArea (&anchorComponent, area);
    const auto panel = anchorBounds (a, size.x, size.y, root.getLocalBounds(), alignRight, gap);
    setBounds (withShadowMargin (panel.getX(), panel.getY(), panel.getWidth(), panel.getHeight()));
    open (root, 0.18);
}

void Popover::setListening (bool shouldListen)
{
    // Keeps adding and removing the global listener in pairs, however often this is called.
    if (shouldListen == listening)
        return;
    listening = shouldListen;
    if (shouldListen)
        juce::Desktop::getInstance().addGlobalMouseListener (&presses);
    else
        juce::Desktop::getInstance().removeGlobalMouseListener (&presses);
}

void Popover::opened()
{
    setListening (true);
    if (isShowing())
        grabKeyboardFocus();
}

void Popover::aboutToClose()
{
    setListening (false);
    // If the focus has already gone elsewhere, for instance by a click, it is not pulled back.
    if (! hasKeyboardFocus (true))
        return;

    juce::Component* target = nullptr;
    // The remembered component is preferred unless it lies within this popover, which is about to
    // disappear. Next comes the parent if it accepts focus; failing both, the focus is given up.
    if (auto* before = focusBeforeOpen.getComponent(); before != nullptr && before != this && ! isParentOf (before))
        target = before;
    else if (auto* parent = getParentComponent(); parent != nullptr && parent->getWantsKeyboardFocus() && parent->isEnabled())
        target = parent;

    if (target != nullptr && target->isShowing())
        target->grabKeyboardFocus();
    else
        giveAwayKeyboardFocus();
}

void Popover::Presses::mouseDown (const juce::MouseEvent& e)
{
    if (! popover.isOpen())
        return;
    auto* pressed = e.originalComponent;
    if (pressed == nullptr)
    {
        popover.close();
        return;
    }
    const auto within = [pressed] (juce::Component* c) { return c != nullptr && (pressed == c || c->isParentOf (pressed)); };
    // A press on the anchor does not close the popover here; that is left to the anchor's own
    // handling.
    if (within (&popover) || within (popover.anchor.getComponent()))
        return;
    // Presses outside the parent, such as in another window, leave the popover open.
    if (within (popover.getParentComponent()))
        popover.close();
}

void Popover::resized()
{
    if (content != nullptr)
        content->setTopLeftPosition (padding.getLeft() + shadowMargin, padding.getTop() + shadowMargin);
}

bool Popover::hitTest (int x, int y)
{
    // The shadow margin does not count as a hit, so clicks there reach the components below.
    return getContentBounds().contains (x, y);
}

bool Popover::keyPressed (const juce::KeyPress& key)
{
    if (isOpen() && key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown())
    {
        close();
        return true;
    }
    // Other keys travel on to the parents, whereas Dialog swallows them.
    return false;
}

void Popover::paint (juce::Graphics& g)
{
    const auto panel = getContentBounds().toFloat();
    paintDropShadow (g, panel, 8.0f, 28.0f, 10.0f, 0.55f);
    g.setColour (Palette::popover);
    g.fillRoundedRectangle (panel, 8.0f);
    drawSnappedOutline (g, *this, panel, 8.0f, Palette::lineStrong, 1.0f);
}

std::unique_ptr<juce::ComponentTraverser> Popover::createKeyboardFocusTraverser()
{
    return std::make_unique<qv_util::PanelFocusTraverser> (*this);
}

std::unique_ptr<juce::AccessibilityHandler> Popover::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}

Tooltip::Tooltip()
{
    // A tooltip takes neither focus nor clicks, so showing one does not disturb the component it
    // explains.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setInterceptsMouseClicks (false, false);
}

void Tooltip::setText (const juce::String& newText)
{
    text = newText;
    setTitle (text);
    repaint();
}

// Takes effect when the tooltip is next shown; the present bounds stay.
void Tooltip::setMaxWidth (int width)
{
    maxWidth = width;
}

juce::TextLayout Tooltip::layout() const
{
    juce::AttributedString s;
    s.append (text, theme::font (12.0f, 400), Palette::textSecondary);
    s.setJustification (juce::Justification::topLeft);
    s.setLineSpacing (5.4f);
    juce::TextLayout result;
    // Wraps at the width left by the 10 pixels that paint() takes off on each side. Measuring and
    // painting both use this layout, so the lines break alike.
    result.createLayout (s, (float) juce::jmax (maxWidth - 20, 1));
    return result;
}

int Tooltip::getPanelHeight() const
{
    // Rounded up so that the last line is not cut; the 16 are the 8 pixels above and below the
    // text in paint().
    return (int) std::ceil (layout().getHeight()) + 16;
}

void Tooltip::showFor (juce::Component& component)
{
    auto& root = findMotionRoot (component);
    // getBounds() is relative to the parent, so the conversion starts from the parent and not from
    // the component.
    const auto a = root.getLocalArea (component.getParentComponent(), component.getBounds());
    const auto r = root.getLocalBounds();
    const int w = maxWidth, h = getPanelHeight();
    // The left limit is applied last and wins when the tooltip is wider than the root. The width
    // is the full maxWidth, even for a short text.
    const int x = juce::jmax (r.getX() + inset, juce::jmin (a.getX(), r.getX() + inset + juce::jmax (r.getWidth() - 2 * inset, 0) - w));
    const int y = placeVertically (a.getBottom() + 8, a.getY() - h - 8, h, r);
    setBounds (withShadowMargin (x, y, w, h));
    open (root, 0.15);
}

void Tooltip::paint (juce::Graphics& g)
{
    const auto panel = getContentBounds().toFloat();
    paintDropShadow (g, panel, 6.0f, 18.0f, 6.0f, 0.45f);
    g.setColour (Palette::popover);
    g.fillRoundedRectangle (panel, 6.0f);
    drawSnappedOutline (g, *this, panel, 6.0f, Palette::lineStrong, 1.0f);
    layout().draw (g, panel.reduced (10.0f, 8.0f));
}

std::unique_ptr<juce::AccessibilityHandler> Tooltip::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::tooltip);
}
} // namespace bq2::widgets
