#pragma once

#include "ParameterCategory.h"

#include <qv_vt/qv_vt.h>

#include <memory>

class ParameterSection;

/** One parameter of the product: a qv_vt definition with its category, help text and
    section.

    Every instance registers itself in getAll() when it is constructed; the registry holds
    raw pointers and never removes one, so instances must have static storage duration.
    Immutable after construction and read from any thread.
*/
class AnalysableParameter
{
public:
    AnalysableParameter (std::shared_ptr<qv_vt::ValueTreeParameter> parameter, int category,
                         juce::String description, const ParameterSection* section);

    AnalysableParameter (const AnalysableParameter&) = delete;
    AnalysableParameter& operator= (const AnalysableParameter&) = delete;

    /** Every product parameter in registration order: the seven section switches, then the
        parameter table. */
    static juce::Array<AnalysableParameter*>& getAll();

    /** "Analysis", "AnalysisHidden", "Playback", "Other", "NumCategories"; empty otherwise. */
    static juce::String categoryToString (int category);

    /** Equal when the identifiers are equal, whatever the objects. */
    bool operator== (const AnalysableParameter& other) const;
    bool operator!= (const AnalysableParameter& other) const;

    // Typed views sharing ownership with `parameter`; empty for a definition of another kind.
    [[nodiscard]] std::shared_ptr<qv_vt::FloatValueTreeParameter> asFloat() const;
    [[nodiscard]] std::shared_ptr<qv_vt::IntValueTreeParameter> asInt() const;
    [[nodiscard]] std::shared_ptr<qv_vt::BoolValueTreeParameter> asBool() const;
    [[nodiscard]] std::shared_ptr<qv_vt::ChoiceValueTreeParameter> asChoice() const;
    [[nodiscard]] std::shared_ptr<qv_vt::StringChoiceValueTreeParameter> asStringChoice() const;

    /** The identifier with a blank before every later capital letter: "Breath Below Voice". */
    [[nodiscard]] juce::String getDisplayName() const;

    /** Shorthands for the definition's identifier and default. */
    [[nodiscard]] const juce::Identifier& getId() const noexcept { return parameter->id; }
    [[nodiscard]] const juce::var& getDefaultValue() const noexcept { return parameter->defaultValue; }

    const std::shared_ptr<qv_vt::ValueTreeParameter> parameter;
    const int category;
    const juce::String description;
    const ParameterSection* const section;
};
