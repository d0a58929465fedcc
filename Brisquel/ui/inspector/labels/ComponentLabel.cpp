/*
 * Attaches a caption, an explanatory text and a colour to a component. The setComponentProperty
 * overloads gather these from a parameter, a section or the caller, and end in
 * applyComponentLabel, which does the storing.
 */
#include "ComponentLabel.h"

#include <Brisquel/parameters/AnalysableParameter.h>
#include <Brisquel/parameters/ParameterSection.h>

#include <qv_laf/qv_laf.h>

namespace bq_ui::inspector
{
// The extern declarations in the header give these constants external linkage, so other files
// share this one definition.
const juce::Identifier TEXT_PROPERTY ("TEXT_PROPERTY");
const juce::Identifier TITLE_PROPERTY ("TITLE_PROPERTY");
const juce::Identifier COLOUR_PROPERTY ("COLOUR_PROPERTY");

// The colour is looked up on the first call and kept from then on.
juce::Colour defaultLabelColour()
{
    static const juce::Colour colour = qv_laf::getColour (qv_laf::grey1);
    return colour;
}

void applyComponentLabel (juce::Component* component, juce::String text, juce::String title, juce::Colour colour)
{
    if (component == nullptr)
        return;
    auto& properties = component->getProperties();
    properties.set (TEXT_PROPERTY, text);
    properties.set (TITLE_PROPERTY, title);
    // Stored as a signed int, so opaque white becomes -1; a reader must cast back to an unsigned
    // 32-bit value before making a colour.
    properties.set (COLOUR_PROPERTY, (int) colour.getARGB());

    component->setTitle (title);
    component->setDescription (text);
    // The component is no focus container of its own, yet can take the keyboard focus itself.
    component->setFocusContainerType (juce::Component::FocusContainerType::none);
    component->setWantsKeyboardFocus (true);
}

void setComponentProperty (std::shared_ptr<juce::Component> control, const AnalysableParameter* parameter)
{
    // Without a parameter the component keeps whatever label it had.
    if (parameter == nullptr)
        return;
    const auto colour = parameter->section != nullptr ? parameter->section->getColour() : defaultLabelColour();
    applyComponentLabel (control.get(), parameter->description, parameter->getDisplayName(), colour);
}

void setComponentProperty (juce::Component* component, juce::String text, const ParameterSection* section, juce::String title)
{
    // With neither title nor section the caption stays empty.
    if (title.isEmpty() && section != nullptr)
        title = section->getName();
    applyComponentLabel (component, text, title, section != nullptr ? section->getColour() : defaultLabelColour());
}

void setComponentProperty (std::shared_ptr<juce::Component> control, juce::String text, const ParameterSection* section,
                           juce::String title)
{
    setComponentProperty (control.get(), std::move (text), section, std::move (title));
}

void setComponentProperty (juce::Component* component, juce::String text, juce::String title, juce::Colour colour)
{
    applyComponentLabel (component, std::move (text), std::move (title), colour);
}
} // namespace bq_ui::inspector
