#include "OverlayComponent.h"

#include "../helpers/PaletteLookup.h"

namespace qv_gui
{
OverlayComponent::~OverlayComponent()
{
    stopListening();
}

void OverlayComponent::stopListening()
{
    if (auto* p = watchedParent.getComponent())
        p->removeComponentListener (this);
    if (auto* a = anchor.getComponent())
        a->removeComponentListener (this);
}

void OverlayComponent::attach (juce::Component* newAnchor, juce::Component* parent)
{
    if (newAnchor == nullptr || parent == nullptr)
        return;
    stopListening();
    anchor = newAnchor;
    watchedParent = parent;
    parent->addAndMakeVisible (this);
    toFront (false);
    parent->addComponentListener (this);
    newAnchor->addComponentListener (this);
    place();
}

void OverlayComponent::setArea (juce::Rectangle<int> newArea)
{
    area = newArea;
    place();
}

void OverlayComponent::place()
{
    auto* parent = getParentComponent();
    auto* a = anchor.getComponent();
    if (parent == nullptr || a == nullptr)
        return;
    setBounds (parent->getLocalArea (a, area));
}

void CloseableWindowComponent::paint (juce::Graphics& g)
{
    setAlpha (alpha);
    const auto colour = findPaletteColour (*this, qv_laf::grey6);
    g.setGradientFill (juce::ColourGradient::vertical (colour.withAlpha (0.6f), 0.0f, colour, (float) getHeight() * 0.5f));
    g.fillAll();
    paintContent (g);
}

void CloseableWindowComponent::timerCallback()
{
    if (stepsRemaining > 0)
    {
        --stepsRemaining;
        alpha = stepsRemaining == 0 ? targetAlpha : alpha + alphaStep;
    }
    else
    {
        alpha = targetAlpha;
    }
    repaint();
    if (alpha == 0.0f)
        hideNow();
}

void CloseableWindowComponent::hideNow()
{
    stopTimer();
    setVisible (false);
    setAlpha (1.0f);
    alpha = targetAlpha = 1.0f;
    stepsRemaining = 0;
}
} // namespace qv_gui
