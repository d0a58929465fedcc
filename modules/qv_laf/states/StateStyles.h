#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv_laf
{
/** The interaction state of a component: pressed while a mouse button is down on it (not
    on its children), else hover while the mouse is over it (children not counted), else normal. */
enum class InteractionState
{
    normal = 0,
    hover = 1,
    pressed = 2
};

[[nodiscard]] InteractionState getInteractionState (const juce::Component& component);

/** Three colours, in the order normal, hover, pressed. */
struct StateColours
{
    juce::Colour normal, hover, pressed;

    [[nodiscard]] juce::Colour get (InteractionState state) const;
    [[nodiscard]] juce::Colour forState (const juce::Component& component) const;
    void apply (juce::Graphics& g, const juce::Component& component) const;
    void setAll (juce::Colour colour);
};

/** A colour and a font. */
struct TextStyle
{
    juce::Colour colour { juce::Colours::white };
    juce::Font font;

    void apply (juce::Graphics& g) const;
    void appendTo (juce::AttributedString& string, const juce::String& text) const;
};

/** Three text styles, in the order normal, hover, pressed. */
struct StateTextStyles
{
    TextStyle normal, hover, pressed;

    [[nodiscard]] const TextStyle& get (InteractionState state) const;
    [[nodiscard]] const TextStyle& forState (const juce::Component& component) const;
    void apply (juce::Graphics& g, const juce::Component& component) const;
    void setAll (juce::Colour colour);
    void setFont (const juce::Font& font);
};

/** The font in every state; colours FF616161, FF989898, FFFFFFFF. */
[[nodiscard]] StateTextStyles makeDimTextStyles (const juce::Font& font);

/** The font in every state; colours FF989898, FFAEAEAE, FFFFFFFF. */
[[nodiscard]] StateTextStyles makeBrightTextStyles (const juce::Font& font);
} // namespace qv_laf
