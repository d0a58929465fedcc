/*
 * Shows one icon in three tints, with an optional backdrop behind the button and a state-coloured
 * outline on top. The factories build on setIcon, and the themed one picks the colours by type.
 * The outline needs the backdrop, which supplies its thickness and corner size.
 */
#include "IconButton.h"

#include <qv_laf/qv_laf.h>

namespace qv_gui
{
void IconButton::setIcon (int icon, int sizeIndex, juce::Colour normal, juce::Colour over, juce::Colour down,
                          bool withBackdrop, int pixelSize, juce::Colour backdropOutline)
{
    auto image = qv_laf::getIcon (icon, sizeIndex);
    // A pixelSize of 0 keeps the icon's own size; a positive one forces a square.
    if (pixelSize > 0 && image.isValid())
        image = image.rescaled (pixelSize, pixelSize, juce::Graphics::mediumResamplingQuality);

    // The button takes the image's size now, and the images are not rescaled when it is resized
    // later. The closing 0.0f lets transparent pixels take clicks too.
    setImages (true, false, true, image, 1.0f, normal, image, 1.0f, over, image, 1.0f, down, 0.0f);

    // Passing false leaves an existing backdrop in place; setBackgroundVisible (false) removes it.
    if (withBackdrop)
    {
        setBackgroundVisible (true);
        if (! backdropOutline.isTransparent())
            backdrop->setColour (BackgroundComponent::outlineColourId, backdropOutline);
    }
}

void IconButton::setBackgroundVisible (bool visible)
{
    if (! visible)
    {
        backdrop.reset();
        return;
    }
    // Showing it again builds a new backdrop, so colours set on the previous one are lost.
    backdrop = std::make_unique<BackgroundComponent> (17);
    backdrop->setTarget (this);
}

void IconButton::setOutlineColours (juce::Colour normal, juce::Colour hover, juce::Colour on)
{
    outlineNormal = normal;
    outlineHover = hover;
    outlineOn = on;
}

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    juce::ImageButton::paintButton (g, highlighted, down);
    if (backdrop == nullptr)
        return;

    auto colour = outlineNormal;
    // The on state wins over hovering.
    if (getToggleState())
        colour = outlineOn;
    else if (isMouseOver (true))
        colour = outlineHover;

    const float d = backdrop->getOutlineThickness();
    g.setColour (colour);
    // Inset by the full thickness: at 1.0 the stroke covers 0.5 to 1.5 pixels from the edge.
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (d), backdrop->getCornerSize(), d);
}

std::shared_ptr<IconButton> createIconButton (int icon, int sizeIndex, juce::Colour normal, juce::Colour over,
                                              juce::Colour down, bool withBackdrop, int pixelSize, juce::Colour backdropOutline)
{
    auto button = std::make_shared<IconButton>();
    button->setIcon (icon, sizeIndex, normal, over, down, withBackdrop, pixelSize, backdropOutline);
    return button;
}

std::shared_ptr<IconButton> createThemedIconButton (int type, int icon, int sizeIndex, bool withBackdrop)
{
    using namespace qv_laf;
    // These greys serve every type except 1 and 2, which use an accent colour, half transparent
    // for hover and full for down and on.
    auto normal = getColour (grey2), over = getColour (grey1), down = getColour (white);
    auto outlineNormal = getColour (grey4), outlineHover = getColour (grey4), outlineOn = getColour (grey4);

    if (type == 1 || type == 2)
    {
        const auto accent = getColour (type == 1 ? accent1 : accent2);
        over = outlineHover = accent.withAlpha (0.5f);
        down = outlineOn = accent;
    }

    auto button = createIconButton (icon, sizeIndex, normal, over, down, withBackdrop);
    button->setOutlineColours (outlineNormal, outlineHover, outlineOn);
    return button;
}
} // namespace qv_gui
