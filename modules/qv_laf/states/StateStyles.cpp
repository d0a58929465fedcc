/*
 * Works out whether a component is pressed, hovered or normal, and picks the colour or text style
 * that belongs to that state. The forState methods query the component and pass the result to get,
 * and the apply methods put the chosen value on a graphics context. Nothing is cached, so a
 * component has to repaint on mouse changes for its look to follow.
 */
#include "StateStyles.h"

#include "../palette/Palette.h"

namespace qv_laf
{
InteractionState getInteractionState (const juce::Component& component)
{
    // Tested before hover because the mouse is normally over a component while it is being
    // pressed, and hover would otherwise win.
    if (component.isMouseButtonDown (false))
        return InteractionState::pressed;
    if (component.isMouseOver (false))
        return InteractionState::hover;
    return InteractionState::normal;
}

juce::Colour StateColours::get (InteractionState state) const
{
    switch (state)
    {
        case InteractionState::pressed: return pressed;
        case InteractionState::hover:   return hover;
        case InteractionState::normal:
        // A value outside the enum, such as one made by a cast, also falls back to normal.
        default:                        return normal;
    }
}

juce::Colour StateColours::forState (const juce::Component& component) const
{
    return get (getInteractionState (component));
}

void StateColours::apply (juce::Graphics& g, const juce::Component& component) const
{
    g.setColour (forState (component));
}

void StateColours::setAll (juce::Colour colour)
{
    normal = hover = pressed = colour;
}

void TextStyle::apply (juce::Graphics& g) const
{
    g.setColour (colour);
    g.setFont (font);
}

void TextStyle::appendTo (juce::AttributedString& string, const juce::String& text) const
{
    string.append (text, font, colour);
}

// Returns a reference into this record, so the result must not outlive it and shows later setAll
// or setFont changes.
const TextStyle& StateTextStyles::get (InteractionState state) const
{
    switch (state)
    {
        case InteractionState::pressed: return pressed;
        case InteractionState::hover:   return hover;
        case InteractionState::normal:
        default:                        return normal;
    }
}

const TextStyle& StateTextStyles::forState (const juce::Component& component) const
{
    return get (getInteractionState (component));
}

void StateTextStyles::apply (juce::Graphics& g, const juce::Component& component) const
{
    forState (component).apply (g);
}

// Changes the colours and leaves the three fonts as they are; setFont does the reverse.
void StateTextStyles::setAll (juce::Colour colour)
{
    normal.colour = hover.colour = pressed.colour = colour;
}

void StateTextStyles::setFont (const juce::Font& font)
{
    normal.font = hover.font = pressed.font = font;
}

namespace
{
StateTextStyles makeStyles (const juce::Font& font, ColourId normal, ColourId hover, ColourId pressed)
{
    // The braces fill the members in declaration order: normal, hover, pressed. The colours are
    // copied from the palette at this point, so a colour replaced on a look-and-feel does not
    // reach these styles.
    return { { getColour (normal), font }, { getColour (hover), font }, { getColour (pressed), font } };
}
} // namespace

StateTextStyles makeDimTextStyles (const juce::Font& font)
{
    return makeStyles (font, grey3, grey2, white);
}

StateTextStyles makeBrightTextStyles (const juce::Font& font)
{
    return makeStyles (font, grey2, grey1, white);
}
} // namespace qv_laf
