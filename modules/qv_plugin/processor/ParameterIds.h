#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qv_plugin
{
/** The id with every "_" replaced by " ". */
juce::String parameterIdToName (const juce::String& id);

/** The name in lower case with every " " replaced by "_". */
juce::String nameToParameterId (const juce::String& name);

/** The JUCE parameter id of nameToParameterId (name) with the version hint. */
juce::ParameterID makeParameterID (const juce::String& name, int versionHint);

/** baseId + "_" + index. */
juce::String indexedParameterId (const juce::String& baseId, int index);

/** The property "id" of every child of the state's tree, in child order. */
juce::StringArray getParameterIds (const juce::AudioProcessorValueTreeState& state);
} // namespace qv_plugin
