/*
 * Converts between display names and parameter ids and lists a state's ids. The conversions are
 * not exact inverses: "Low Cut" becomes "low_cut", which turns back into "low cut".
 */
#include "ParameterIds.h"

namespace qv_plugin
{
juce::String parameterIdToName (const juce::String& id)
{
    return id.replace ("_", " ");
}

juce::String nameToParameterId (const juce::String& name)
{
    return name.toLowerCase().replace (" ", "_");
}

juce::ParameterID makeParameterID (const juce::String& name, int versionHint)
{
    return { nameToParameterId (name), versionHint };
}

juce::String indexedParameterId (const juce::String& baseId, int index)
{
    return baseId + "_" + juce::String (index);
}

juce::StringArray getParameterIds (const juce::AudioProcessorValueTreeState& state)
{
    juce::StringArray ids;
    // A child without an "id" adds an empty string, so positions still match the children.
    for (const auto& child : state.state)
        ids.add (child.getProperty ("id").toString());
    return ids;
}
} // namespace qv_plugin
