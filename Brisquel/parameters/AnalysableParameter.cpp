#include "AnalysableParameter.h"

namespace bq_params::detail
{
void referToProductTable(); // defined beside the product's parameter objects
} // namespace bq_params::detail

AnalysableParameter::AnalysableParameter (std::shared_ptr<qv_vt::ValueTreeParameter> parameterToUse, int categoryToUse,
                                          juce::String descriptionToUse, const ParameterSection* sectionToUse)
    : parameter (std::move (parameterToUse)),
      category (categoryToUse),
      description (std::move (descriptionToUse)),
      section (sectionToUse)
{
    jassert (parameter != nullptr); // every parameter needs a definition
    getAll().addIfNotAlreadyThere (this);
}

juce::Array<AnalysableParameter*>& AnalysableParameter::getAll()
{
    // The registry is filled by static objects in another source of this static library. A
    // linker drops object files that nothing refers to, which would leave the registry empty
    // in a program that only walks it; this reference keeps that source in every program.
    bq_params::detail::referToProductTable();

    static juce::Array<AnalysableParameter*> registry;
    return registry;
}

juce::String AnalysableParameter::categoryToString (int categoryToName)
{
    switch (categoryToName)
    {
        case Analysis: return "Analysis";
        case AnalysisHidden: return "AnalysisHidden";
        case Playback: return "Playback";
        case Other: return "Other";
        case NumCategories: return "NumCategories";
        default: return {};
    }
}

bool AnalysableParameter::operator== (const AnalysableParameter& other) const
{
    return parameter->id == other.parameter->id;
}

bool AnalysableParameter::operator!= (const AnalysableParameter& other) const
{
    return ! operator== (other);
}

std::shared_ptr<qv_vt::FloatValueTreeParameter> AnalysableParameter::asFloat() const
{
    return std::dynamic_pointer_cast<qv_vt::FloatValueTreeParameter> (parameter);
}

std::shared_ptr<qv_vt::IntValueTreeParameter> AnalysableParameter::asInt() const
{
    return std::dynamic_pointer_cast<qv_vt::IntValueTreeParameter> (parameter);
}

std::shared_ptr<qv_vt::BoolValueTreeParameter> AnalysableParameter::asBool() const
{
    return std::dynamic_pointer_cast<qv_vt::BoolValueTreeParameter> (parameter);
}

std::shared_ptr<qv_vt::ChoiceValueTreeParameter> AnalysableParameter::asChoice() const
{
    return std::dynamic_pointer_cast<qv_vt::ChoiceValueTreeParameter> (parameter);
}

std::shared_ptr<qv_vt::StringChoiceValueTreeParameter> AnalysableParameter::asStringChoice() const
{
    return std::dynamic_pointer_cast<qv_vt::StringChoiceValueTreeParameter> (parameter);
}

juce::String AnalysableParameter::getDisplayName() const
{
    const auto text = parameter->id.toString();
    juce::String result;
    result.preallocateBytes (static_cast<size_t> (text.getNumBytesAsUTF8()) * 2);

    bool first = true;
    for (const auto character : text)
    {
        if (! first && character >= 'A' && character <= 'Z')
            result << ' ';
        result << juce::String::charToString (character);
        first = false;
    }
    return result;
}
