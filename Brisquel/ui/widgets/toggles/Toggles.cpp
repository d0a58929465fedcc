/*
 * Implements the on/off behaviour shared by two controls, and their drawing. A click, an
 * activation key and an accessibility action all end in toggle(), which flips the state, lets the
 * control update its look and then reports the change. The owner's setOn() takes a shorter path
 * that updates the look but does not call onChange, so an owner can copy its model into the
 * control without a feedback loop.
 */
#include "Toggles.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>
#include <Brisquel/ui/widgets/buttons/ToggleAccessibility.h>

namespace bq2::widgets
{
using theme::Palette;

namespace
{
constexpr double thumbSeconds = 0.15;
} // namespace

void ToggleBase::toggle()
{
    if (! isEnabled())
        return;
    on = ! on;
    stateVisualChanged (true);
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
    // The owner is told last, so inside the callback isOn() and the visuals already have the new
    // state. Calling setOn() there with the same value does nothing.
    if (onChange != nullptr)
        onChange (on);
}

void ToggleBase::mouseUp (const juce::MouseEvent& e)
{
    if (releasedInside (e))
        toggle();
}

bool ToggleBase::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled() || ! isActivationKey (key))
        return false;
    toggle();
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> ToggleBase::createAccessibilityHandler()
{
    return std::make_unique<ToggleAccessibility> (
        *this, juce::AccessibilityRole::toggleButton, [this] { return on; }, [this] { toggle(); }, true);
}

Switch::Switch (const juce::String& title) : accentColour (Palette::text)
{
    setTitle (title);
    setSize (26, 16);
}

Switch::~Switch() = default;

void Switch::setOn (bool shouldBeOn)
{
    if (on == shouldBeOn)
        return;
    on = shouldBeOn;
    stateVisualChanged (false);
}

void Switch::setAccentColour (juce::Colour colour)
{
    accentColour = colour;
    repaint();
}

float Switch::thumbPosition() const
{
    if (animation != nullptr)
        return animation->getValue();
    return on ? 1.0f : 0.0f;
}

void Switch::animatorChanged()
{
    // With no animator the value stays null and thumbPosition() falls back to the plain state.
    // Otherwise the new value starts at the end matching the state, which cuts short a glide under
    // way.
    animation.reset();
    if (auto* found = getAnimator())
        animation = std::make_unique<motion::AnimatedValue> (*found, on ? 1.0f : 0.0f, [this] (float) { repaint(); });
}

void Switch::stateVisualChanged (bool)
{
    if (animation != nullptr)
        animation->animateTo (on ? 1.0f : 0.0f, thumbSeconds, motion::Easing::gentle());
    // Needed even while the thumb glides, because the track and thumb colours switch with the
    // state at once.
    repaint();
}

void Switch::paint (juce::Graphics& g)
{
    DisabledAlpha fade (g, *this);
    const auto track = juce::Rectangle<float> (26.0f, 16.0f).withCentre (getLocalBounds().toFloat().getCentre());
    g.setColour (on ? Palette::popover : Palette::well);
    g.fillRoundedRectangle (track, 8.0f);
    drawSnappedOutline (g, *this, track, 8.0f, isHovered() ? Palette::textMuted : Palette::lineStrong, 1.0f);

    g.setColour (on ? accentColour : Palette::textMuted.interpolatedWith (accentColour, 0.4f));
    // The 8 pixel thumb travels 10 pixels inside the 26 pixel track. Its left edge runs from 4 to
    // 14, which leaves a margin of 4 at either end (14 + 8 + 4 = 26).
    g.fillEllipse (track.getX() + 4.0f + 10.0f * thumbPosition(), track.getY() + 4.0f, 8.0f, 8.0f);
    paintFocusRing (g, track, 8.0f);
}

Checkbox::Checkbox (const juce::String& text) : label (text)
{
    setTitle (label);
    setSize (getPreferredWidth(), 19);
}

int Checkbox::getPreferredWidth() const
{
    // The 29 is what paint() uses around the label: 2 inset, 15 box, 10 gap and 2 inset. A text
    // width of 40.2 rounds up to 41 and gives 70.
    return (int) std::ceil (theme::textWidth (theme::font (12.0f, 400), label)) + 29;
}

// The size stays as it was, so an owner who wants a longer label to fit must apply
// getPreferredWidth() again.
void Checkbox::setText (const juce::String& newLabel)
{
    label = newLabel;
    setTitle (label);
    repaint();
}

void Checkbox::setOn (bool shouldBeOn)
{
    if (on == shouldBeOn)
        return;
    on = shouldBeOn;
    stateVisualChanged (false);
}

void Checkbox::paint (juce::Graphics& g)
{
    DisabledAlpha fade (g, *this);
    const auto bounds = getLocalBounds().toFloat();
    const float contentX = bounds.getX() + 2.0f;
    const float contentWidth = juce::jmax (bounds.getWidth() - 4.0f, 0.0f);
    const float c = juce::jmin (contentWidth, 15.0f);
    // In a component too narrow for the box, the box keeps its size and stays centred. At width 12
    // the content is 8 wide, so the box starts at 2 + (8 - 15) / 2 = -1.5 and overhangs both sides
    // equally.
    const juce::Rectangle<float> box (contentX + (c - 15.0f) / 2.0f, bounds.getY() + (bounds.getHeight() - 15.0f) / 2.0f,
                                      15.0f, 15.0f);

    if (on)
    {
        g.setColour (Palette::text);
        g.fillRoundedRectangle (box, 2.0f);
        juce::Path mark;
        mark.startNewSubPath (box.getX() + 3.5f, box.getY() + 7.7f);
        mark.lineTo (box.getX() + 6.3f, box.getY() + 10.8f);
        mark.lineTo (box.getX() + 11.7f, box.getY() + 4.3f);
        g.setColour (Palette::textOnAccent);
        g.strokePath (mark, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    else
    {
        g.setColour (Palette::well);
        g.fillRoundedRectangle (box, 2.0f);
        drawSnappedOutline (g, *this, box, 2.0f, isHovered() ? Palette::textMuted : Palette::lineControl, 1.0f);
    }

    // The gap shrinks before anything goes negative: at width 20 the content is 16, which leaves a
    // gap of 1 and a label of width 0.
    const float gap = juce::jmin (contentWidth - c, 10.0f);
    const float labelX = contentX + c + gap;
    drawText (g, label, { labelX, bounds.getY(), juce::jmax (contentX + contentWidth - labelX, 0.0f), bounds.getHeight() },
              theme::font (12.0f, 400), Palette::text, juce::Justification::centredLeft);

    // At the default height of 19 the box sits at (2, 2), so this outline starts at (0, 0) and
    // just fits.
    if (isFocusVisible())
        drawSnappedOutline (g, *this, { box.getX() - 2.0f, box.getY() - 2.0f, 19.0f, 19.0f }, 4.0f, Palette::focusRing, 2.0f);
}
} // namespace bq2::widgets
