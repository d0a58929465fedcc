#pragma once

#include "../background/BackgroundComponent.h"

#include <memory>

namespace qv_gui
{
/** A button showing one of the look-and-feel's icons in three overlay colours, optionally on
    a shadowed backdrop whose outline follows hover and toggle state. */
class IconButton : public juce::ImageButton
{
public:
    IconButton() = default;

    /** The icon (rescaled to pixelSize square when above 0), the three overlay colours, and a
        backdrop when asked (its outline colour set when not transparent). */
    void setIcon (int icon, int sizeIndex, juce::Colour normal, juce::Colour over, juce::Colour down, bool withBackdrop,
                  int pixelSize = 0, juce::Colour backdropOutline = juce::Colours::transparentBlack);

    void setBackgroundVisible (bool visible);
    BackgroundComponent* getBackground() const noexcept { return backdrop.get(); }

    void setOutlineColours (juce::Colour normal, juce::Colour hover, juce::Colour on);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    std::unique_ptr<BackgroundComponent> backdrop;
    juce::Colour outlineNormal, outlineHover, outlineOn;
};

std::shared_ptr<IconButton> createIconButton (int icon, int sizeIndex, juce::Colour normal, juce::Colour over,
                                              juce::Colour down, bool withBackdrop, int pixelSize = 0,
                                              juce::Colour backdropOutline = juce::Colours::transparentBlack);

/** Type 0 in greys, 1 in accent 7452, 2 in accent 7453 (hover at half the accent, pressed and
    on in the full accent); outlines 7448. */
std::shared_ptr<IconButton> createThemedIconButton (int type, int icon, int sizeIndex, bool withBackdrop);
} // namespace qv_gui
