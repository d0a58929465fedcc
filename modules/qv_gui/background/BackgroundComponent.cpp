/*
 * Draws a shadow, a rounded fill and an outline behind another component and keeps itself lined up
 * with it. setTarget registers a component listener, whose callbacks then move, reparent, restack
 * and show or hide the backdrop. The shadow level links placement and painting: it widens the
 * bounds, and paint takes the same margin off again.
 */
#include "BackgroundComponent.h"

#include <qv_laf/qv_laf.h>

namespace qv_gui
{
BackgroundComponent::BackgroundComponent (int level)
{
    setColour (backgroundColourId, qv_laf::getColour (qv_laf::grey5));
    setColour (outlineColourId, juce::Colours::transparentBlack);
    setVisible (false);
    // Clicks in the shadow margin pass through to whatever lies beneath.
    setInterceptsMouseClicks (false, false);
    setShadowLevel (level);
}

BackgroundComponent::~BackgroundComponent()
{
    if (auto* t = target.getComponent())
        t->removeComponentListener (this);
}

void BackgroundComponent::setTarget (juce::Component* newTarget)
{
    if (auto* old = target.getComponent())
        old->removeComponentListener (this);

    // The target is stored before the callbacks below run, because each of them ignores a
    // component that is not the target.
    target = newTarget;
    if (newTarget == nullptr)
    {
        setVisible (false);
        return;
    }

    newTarget->addComponentListener (this);
    // Joins the target's parent first, then takes over its visibility. Neither call sets the
    // bounds; those follow on the target's next move or resize, or through updatePlacement.
    componentParentHierarchyChanged (*newTarget);
    componentVisibilityChanged (*newTarget);
}

void BackgroundComponent::setShadowLevel (int level)
{
    shadowLevel = level;
    shadow = qv_laf::makeDropShadow (level);
    // The large soft shadows are costly: render them once and reuse the picture.
    setBufferedToImage (level != 0);
}

void BackgroundComponent::copyStyleFrom (const BackgroundComponent& other)
{
    setColour (backgroundColourId, other.findColour (backgroundColourId));
    setColour (outlineColourId, other.findColour (outlineColourId));
    outlineThickness = other.outlineThickness;
    // The shadow is copied as it stands, not rebuilt from the level. The bounds keep the old
    // margin until the next placement.
    shadow = other.shadow;
    cornerSize = other.cornerSize;
    shadowLevel = other.shadowLevel;
}

void BackgroundComponent::setBoundsAroundTarget (juce::Rectangle<int> targetBounds)
{
    // With level 17, a target at (10, 10) sized 100 x 30 gives a backdrop at (-7, -7) sized 134 x
    // 64.
    const int m = shadowLevel;
    setBounds (targetBounds.getX() - m, targetBounds.getY() - m, juce::jmax (0, targetBounds.getWidth() + 2 * m),
               juce::jmax (0, targetBounds.getHeight() + 2 * m));
}

void BackgroundComponent::placeTargetBehind (juce::Component* other)
{
    auto* t = target.getComponent();
    // toBehind only works between siblings, hence the parent check.
    if (t != nullptr && other != nullptr && t->getParentComponent() == other->getParentComponent())
        t->toBehind (other);
}

void BackgroundComponent::updatePlacement()
{
    if (auto* t = target.getComponent())
        componentMovedOrResized (*t, false, false);
}

void BackgroundComponent::componentMovedOrResized (juce::Component& component, bool, bool)
{
    if (&component != target.getComponent())
        return;
    if (getParentComponent() == component.getParentComponent())
        toBehind (&component);
    setBoundsAroundTarget (component.getBounds());
    followVisibility();
}

void BackgroundComponent::componentParentHierarchyChanged (juce::Component& component)
{
    if (&component != target.getComponent())
        return;
    if (auto* parent = component.getParentComponent())
    {
        // Added without being made visible, so that followVisibility alone decides when it shows.
        // It must be a sibling before toBehind can place it; a target without a parent leaves the
        // backdrop where it is.
        if (getParentComponent() != parent)
            parent->addChildComponent (this);
        toBehind (&component);
    }
}

void BackgroundComponent::componentVisibilityChanged (juce::Component& component)
{
    if (&component == target.getComponent())
        followVisibility();
}

void BackgroundComponent::componentBeingDeleted (juce::Component& component)
{
    // JUCE sends this before it clears weak references, so the target pointer still compares equal
    // here.
    if (&component == target.getComponent())
        component.removeComponentListener (this);
}

void BackgroundComponent::followVisibility()
{
    if (auto* t = target.getComponent())
        setVisible (t->isVisible());
}

// A subclass can set a gradient or another fill on g here, as paint fills the path straight
// afterwards.
void BackgroundComponent::applyFillColour (juce::Graphics& g)
{
    g.setColour (findColour (backgroundColourId));
}

void BackgroundComponent::applyOutlineColour (juce::Graphics& g)
{
    g.setColour (findColour (outlineColourId));
}

void BackgroundComponent::paint (juce::Graphics& g)
{
    // A target can be visible itself yet sit in a hidden parent; isShowing covers that too.
    if (auto* t = target.getComponent(); t != nullptr && ! t->isShowing())
        return;

    // Takes the margin off again, so 134 x 64 at level 17 is back to the target's 100 x 30.
    const auto area = getLocalBounds().reduced (shadowLevel).toFloat();
    juce::Path path;
    path.addRoundedRectangle (area, cornerSize);

    // The shadow goes first so that the fill covers the part under the target.
    if (shadow.colour.getAlpha() > 0)
        shadow.drawForPath (g, path);

    applyFillColour (g);
    g.fillPath (path);

    if (outlineThickness > 0.0f && ! findColour (outlineColourId).isTransparent())
    {
        applyOutlineColour (g);
        // A stroke is centred on its path, so insetting by half the thickness keeps the outline's
        // outer edge on the area's edge.
        g.drawRoundedRectangle (area.reduced (outlineThickness * 0.5f), cornerSize, outlineThickness);
    }
}

void applyBackgroundStyle (juce::Component& component, int style)
{
    if (style != 0 && style != 1)
        return;
    component.setColour (BackgroundComponent::backgroundColourId, qv_laf::getColour (qv_laf::grey5));
    component.setColour (BackgroundComponent::outlineColourId,
                         style == 1 ? qv_laf::getColour (qv_laf::grey4) : juce::Colours::transparentBlack);
}

void copyBackgroundColours (juce::Component& to, const juce::Component* from)
{
    if (from == nullptr)
        return;
    // findColour falls back to the look and feel when nothing is set, so the result becomes an
    // explicit colour on the receiver.
    to.setColour (BackgroundComponent::backgroundColourId, from->findColour (BackgroundComponent::backgroundColourId));
    to.setColour (BackgroundComponent::outlineColourId, from->findColour (BackgroundComponent::outlineColourId));
}
} // namespace qv_gui
