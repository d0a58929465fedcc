#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv_gui
{
/** The shadow-casting rounded backdrop a widget puts behind itself. It sits in the target's
    parent directly behind the target, grown by the shadow level on every side so the shadow
    has room, follows the target's bounds, z-order, parent and visibility, and fills exactly
    the target's area. It only watches the target (weakly); the widget owns it.
    [message thread] */
class BackgroundComponent : public juce::Component,
                            private juce::ComponentListener
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x1000b00,   // the fill; palette 7449 by default
        outlineColourId = 0x1000b01       // the outline; transparent (none) by default
    };

    explicit BackgroundComponent (int shadowLevel);
    ~BackgroundComponent() override;

    /** Follows the target from now on; nullptr detaches and hides the backdrop. */
    void setTarget (juce::Component* target);
    juce::Component* getTarget() const noexcept { return target.getComponent(); }

    /** The margin around the target and the elevation of the shadow. */
    void setShadowLevel (int level);
    int getShadowLevel() const noexcept { return shadowLevel; }
    const juce::DropShadow& getShadow() const noexcept { return shadow; }

    void setOutlineThickness (float thickness) { outlineThickness = thickness; }
    float getOutlineThickness() const noexcept { return outlineThickness; }
    void setCornerSize (float size) { cornerSize = size; }
    float getCornerSize() const noexcept { return cornerSize; }

    /** Colours, outline, shadow, corner size and level of another backdrop (its buffering stays). */
    void copyStyleFrom (const BackgroundComponent& other);

    void setBoundsAroundTarget (juce::Rectangle<int> targetBounds);
    /** Moves the target directly behind another component of the same parent. */
    void placeTargetBehind (juce::Component* other);
    /** Puts the backdrop behind and around the target again. */
    void updatePlacement();

    void paint (juce::Graphics&) override;

protected:
    virtual void applyFillColour (juce::Graphics&);
    virtual void applyOutlineColour (juce::Graphics&);

    void colourChanged() override { repaint(); }

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    void followVisibility();

    juce::DropShadow shadow { juce::Colour (0x90000000), 4, {} };
    float outlineThickness = 1.0f;
    float cornerSize = 5.0f;
    int shadowLevel = 0;
    juce::Component::SafePointer<juce::Component> target;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundComponent)
};

/** Style 0: fill 7449, no outline; style 1: fill 7449, outline 7448; other styles change nothing. */
void applyBackgroundStyle (juce::Component& component, int style);

/** Copies the fill and outline colours of one backdrop onto another; nothing when from is null. */
void copyBackgroundColours (juce::Component& to, const juce::Component* from);
} // namespace qv_gui
