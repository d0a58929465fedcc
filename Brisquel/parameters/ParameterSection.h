#pragma once

#include "AnalysableParameter.h"

#include <juce_graphics/juce_graphics.h>

/** One processing section (Clean, Lowend, Gate, Dynamics, Breath, Sibilance, Mouth Noise).

    It owns its on/off switch, "Enable" + the name without blanks, a bool parameter that
    registers itself with the other parameters. The product's seven sections are static
    objects (ProductParameters.h), compared by identity; the list and the sections are
    complete after static initialisation and read-only afterwards.
*/
class ParameterSection
{
public:
    ParameterSection (juce::String name, juce::Colour colour, juce::String description,
                      juce::Array<float> strengthSteps, juce::NormalisableRange<float> strengthRange,
                      bool fadesInsideRegion);

    ParameterSection (const ParameterSection&) = delete;
    ParameterSection& operator= (const ParameterSection&) = delete;

    /** Every section in the order of construction. */
    static juce::Array<ParameterSection*>& getAll();
    static juce::StringArray getNames();
    /** Exact, case-sensitive match of the name (blanks included); null when none. */
    static ParameterSection* getByName (const juce::String& name);

    [[nodiscard]] const juce::String& getName() const noexcept { return name; }
    [[nodiscard]] juce::Colour getColour() const noexcept { return colour; }
    [[nodiscard]] const juce::String& getDescription() const noexcept { return description; }
    /** Marked values within the strength range, in the given order (not sorted). */
    [[nodiscard]] const juce::Array<float>& getStrengthSteps() const noexcept { return strengthSteps; }
    [[nodiscard]] const juce::NormalisableRange<float>& getStrengthRange() const noexcept { return strengthRange; }
    /** The section's switch. */
    [[nodiscard]] const std::shared_ptr<AnalysableParameter>& getEnableParameter() const noexcept { return enableParameter; }
    /** True: a region's fades lie inside it; false: they lie outside, before its start and after its end. */
    [[nodiscard]] bool hasFadesInsideRegion() const noexcept { return fadesInsideRegion; }

private:
    const juce::String name;
    const juce::Colour colour;
    const juce::Array<float> strengthSteps;
    const juce::NormalisableRange<float> strengthRange;
    const std::shared_ptr<AnalysableParameter> enableParameter;
    const bool fadesInsideRegion;
    const juce::String description;
};
