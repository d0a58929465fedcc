#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AnalysableParameter;
class ParameterSection;

namespace bq_ui::inspector
{
/** The component properties under which a bound control carries its explanatory text, its
    caption and its colour for the look-and-feel. */
extern const juce::Identifier TEXT_PROPERTY;
extern const juce::Identifier TITLE_PROPERTY;
extern const juce::Identifier COLOUR_PROPERTY;

/** The colour of a control whose parameter has no section. */
juce::Colour defaultLabelColour();

/** Stores text, caption and colour on the component and gives screen readers the caption
    as title and the text as description. A null component is left alone. */
void applyComponentLabel (juce::Component* component, juce::String text, juce::String title, juce::Colour colour);

/** From the parameter: its description, its display name and its section's colour. */
void setComponentProperty (std::shared_ptr<juce::Component> control, const AnalysableParameter* parameter);
/** With the section's colour; an empty title takes the section's name. */
void setComponentProperty (juce::Component* component, juce::String text, const ParameterSection* section, juce::String title);
void setComponentProperty (std::shared_ptr<juce::Component> control, juce::String text, const ParameterSection* section,
                           juce::String title);
void setComponentProperty (juce::Component* component, juce::String text, juce::String title, juce::Colour colour);
} // namespace bq_ui::inspector
