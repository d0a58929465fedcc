#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv_gui
{
// Component properties and accessibility; each does nothing for a null component.
void setComponentProperty (juce::Component* component, const juce::Identifier& name, int value);
void setComponentStringProperty (juce::Component* component, const juce::Identifier& name, const juce::String& value);
void setComponentBoolProperty (juce::Component* component, const juce::Identifier& name, bool value);
void setAccessibilityProperties (juce::Component* component, const juce::String& title, const juce::String& description,
                                 juce::Component::FocusContainerType focusContainerType, bool wantsKeyboardFocus);

// Placing rectangles: left (1), right (2), else centred; top (8), bottom (16), else centred.
juce::Rectangle<int> placeHorizontally (juce::Rectangle<int> item, juce::Rectangle<int> area, int justificationFlags);
juce::Rectangle<int> placeVertically (juce::Rectangle<int> item, juce::Rectangle<int> area, int justificationFlags);
/** placeVertically, then placeHorizontally. */
juce::Rectangle<int> placeInside (juce::Rectangle<int> item, juce::Rectangle<int> area, int justificationFlags);

/** Lays components out in a row (or a column), each at its own size, gap apart, placed in
    its slot by the flags; the array is emptied. */
void layoutComponents (juce::Array<juce::Component*>& components, juce::Rectangle<int> area, int gap,
                       int justificationFlags, bool vertical);

/** Limits of 0 mean none; square takes the height from the width. */
void constrainSize (juce::Component& component, int minWidth, int minHeight, int maxWidth, int maxHeight, bool square);
void constrainPosition (juce::Component& component, int minX, int maxRight, int minY, int maxBottom);
juce::Rectangle<int> clampPosition (juce::Rectangle<int> rectangle, int minX, int maxX, int minY, int maxY);

juce::Rectangle<int> getInsetBounds (int margin, const juce::Component& component);
bool hitTestInset (int margin, juce::Rectangle<int> rectangle, int x, int y);
void setFontHeight (juce::Graphics& g, float height);
void fillDarkBackground (const juce::Component& component, juce::Graphics& g);
void fillTranslucentBackground (const juce::Component& component, juce::Graphics& g);
/** A soft shadow of the colour outside the path only. */
void drawOuterShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour);
/** The first 32 characters of the machine's identifier, centred at the bottom of the area. */
void drawDeviceIdentifier (juce::Graphics& g, juce::Rectangle<int> area);
void addAndShow (juce::Component& child, juce::Component& parent);

juce::Rectangle<int> getCentredSquare (juce::Rectangle<int> rectangle);
juce::Rectangle<float> getCentredSquareF (juce::Rectangle<float> rectangle);
/** A 280 x 80 panel, centred horizontally and in the lower two thirds. */
juce::Rectangle<int> getPanelBounds (const juce::Component& component);
juce::Rectangle<float> getTextInsetBounds (const juce::Component& component);
juce::Rectangle<int> getSideInsetBounds (const juce::Component& component);

/** The width of the widest line. */
float getTextWidth (const juce::String& text, const juce::Font& font);
/** The font height times the number of lines. */
float getTextHeight (const juce::Font& font, const juce::String& text);
float getWidestLineWidth (const juce::Font& font, const juce::String& text);

/** A description of a component and its children (type = name or "ComponentTree"). */
juce::ValueTree getComponentTree (const juce::Component& component);

/** The event, carrying other modifiers when its own meet the mask. */
juce::MouseEvent withModifiers (const juce::MouseEvent& event, juce::ModifierKeys mask, juce::ModifierKeys newModifiers);

void setBoundsGrown (int margin, juce::Component& component, juce::Rectangle<int> rectangle);
} // namespace qv_gui
