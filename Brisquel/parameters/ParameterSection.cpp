/*
 * Creates each section's switch along with the section, then appends the section to a shared list
 * that the name lookups walk. The list holds raw pointers and nothing here removes one, so
 * sections must outlive its use.
 */
#include "ParameterSection.h"

namespace bq_params::detail
{
void referToProductTable();
} // namespace bq_params::detail

namespace
{
std::shared_ptr<AnalysableParameter> makeSwitch (const juce::String& sectionName, const ParameterSection* section)
{
    // "Mouth Noise" gives "EnableMouthNoise"; a blank would be invalid in the XML attribute name
    // used by presets.
    const auto id = "Enable" + sectionName.removeCharacters (" ");
    return std::make_shared<AnalysableParameter> (std::make_shared<qv_vt::BoolValueTreeParameter> (id, true),
                                                  AnalysisHidden, "Enable/Disable " + sectionName + " section",
                                                  section);
}
} // namespace

// The switch is built from the member `name`, so `name` must stay declared before
// `enableParameter`; makeSwitch only passes on the pointer to the unfinished section.
ParameterSection::ParameterSection (juce::String nameToUse, juce::Colour colourToUse, juce::String descriptionToUse,
                                    juce::Array<float> steps, juce::NormalisableRange<float> range,
                                    bool fadesInside)
    : name (std::move (nameToUse)),
      colour (colourToUse),
      strengthSteps (std::move (steps)),
      strengthRange (std::move (range)),
      enableParameter (makeSwitch (name, this)),
      fadesInsideRegion (fadesInside),
      description (std::move (descriptionToUse))
{
    getAll().add (this);
}

juce::Array<ParameterSection*>& ParameterSection::getAll()
{
    // See AnalysableParameter::getAll: keeps the source of the product's sections linked.
    bq_params::detail::referToProductTable();

    // Created on first call, so static sections in other sources can register during their own
    // initialisation.
    static juce::Array<ParameterSection*> sections;
    return sections;
}

juce::StringArray ParameterSection::getNames()
{
    juce::StringArray names;
    for (const auto* section : getAll())
        names.add (section->getName());
    return names;
}

// With duplicate names, the section constructed first wins.
ParameterSection* ParameterSection::getByName (const juce::String& nameToFind)
{
    for (auto* section : getAll())
        if (section->getName() == nameToFind)
            return section;
    return nullptr;
}
