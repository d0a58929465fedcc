/*
 * Wraps JUCE's viewport with thin bars, keyboard scrolling and an outline painted over the
 * content. Each area holds a share of one bar look, hands it to both bars on construction and
 * detaches it on destruction. The focus callbacks record how focus arrived, and painting reads
 * that flag.
 */
#include "ScrollArea.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>

namespace bq2::widgets
{
using theme::Palette;

void ScrollArea::BarLook::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width,
                                         int height, bool isScrollbarVertical, int thumbStartPosition,
                                         int thumbSize, bool isMouseOver, bool isMouseDown)
{
    juce::ignoreUnused (bar);
    // The bar passes zero when its track is too short to hold a thumb.
    if (thumbSize <= 0)
        return;

    g.setColour (isMouseDown ? Palette::decoration : isMouseOver ? Palette::lineControl : Palette::lineStrong);
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);
    g.fillRoundedRectangle (thumb.toFloat(), 3.0f);
}

// The static pointer is weak, so the look dies with its last owner. The lock makes the check and
// the creation one step, so two callers cannot each make a look.
std::shared_ptr<ScrollArea::BarLook> ScrollArea::sharedBarLook()
{
    static juce::SpinLock lock;
    static std::weak_ptr<BarLook> shared;

    const juce::SpinLock::ScopedLockType scope (lock);
    if (auto living = shared.lock())
        return living;
    auto fresh = std::make_shared<BarLook>();
    shared = fresh;
    return fresh;
}

ScrollArea::ScrollArea (const juce::String& title) : juce::Viewport (juce::String()), barLook (sharedBarLook())
{
    setTitle (title);
    setWantsKeyboardFocus (true);
    setScrollBarThickness (6);
    // Only the vertical bar may appear, and the last two flags stop wheel scrolling along an axis
    // whose bar is hidden.
    setScrollBarsShown (true, false, false, false);
    for (auto* bar : { &getVerticalScrollBar(), &getHorizontalScrollBar() })
    {
        bar->setLookAndFeel (barLook.get());
        bar->setAccessible (false);
    }
}

ScrollArea::~ScrollArea()
{
    // The bars must not point at the look once this area's share of it is gone.
    getVerticalScrollBar().setLookAndFeel (nullptr);
    getHorizontalScrollBar().setLookAndFeel (nullptr);
}

void ScrollArea::setAlwaysOutlined (bool shouldBeOutlined)
{
    alwaysOutlined = shouldBeOutlined;
    repaint();
}

// The base class scrolls first; a bar start of 40.6 then becomes a view position of 41.
bool ScrollArea::keyPressed (const juce::KeyPress& key)
{
    if (! juce::Viewport::keyPressed (key))
        return false;
    // Page steps land between pixels; content drawn at a fractional offset looks blurred.
    setViewPosition (getViewPositionX(), juce::roundToInt (getVerticalScrollBar().getCurrentRangeStart()));
    return true;
}

void ScrollArea::paintOverChildren (juce::Graphics& g)
{
    // Passing false asks about this area alone, so a focused child does not bring up the ring.
    if (alwaysOutlined || (focusVisible && hasKeyboardFocus (false)))
        drawSnappedOutline (g, *this, getLocalBounds().toFloat(), 5.0f, Palette::focusRing, 2.0f);
}

void ScrollArea::focusGained (FocusChangeType cause)
{
    focusVisible = cause != focusChangedByMouseClick;
    repaint();
}

void ScrollArea::focusLost (FocusChangeType)
{
    focusVisible = false;
    repaint();
}

std::unique_ptr<juce::AccessibilityHandler> ScrollArea::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}
} // namespace bq2::widgets
