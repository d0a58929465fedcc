/*
 * Collects JUCE parameters into groups and hands them over as one layout. At most one group is
 * open at a time, and each add method builds a parameter and moves it into that group. Opening
 * another group or asking for the layout moves the open one to the finished list, so the order of
 * calls decides the grouping.
 */
#include "ParameterLayoutBuilder.h"
#include "ParameterIds.h"

namespace qv_plugin
{
// With an empty id no group is open yet, so addGroup() has to come before the first parameter.
ParameterLayoutBuilder::ParameterLayoutBuilder (int hint, const juce::String& firstGroupId)
    : versionHint (hint)
{
    if (firstGroupId.isNotEmpty())
        addGroup (firstGroupId);
}

void ParameterLayoutBuilder::addGroup (const juce::String& groupId)
{
    // Must come first: assigning to openGroup while it still holds a group would destroy that
    // group and its parameters.
    finishGroup();
    openGroup = std::make_unique<juce::AudioProcessorParameterGroup> (groupId, parameterIdToName (groupId), "|");
}

void ParameterLayoutBuilder::finishGroup()
{
    // The move leaves openGroup null, so a second call does nothing.
    if (openGroup != nullptr)
        finishedGroups.push_back (std::move (openGroup));
}

void ParameterLayoutBuilder::addParameter (std::unique_ptr<juce::RangedAudioParameter> parameter)
{
    if (openGroup != nullptr)
        openGroup->addChild (std::move (parameter));
}

// An empty text function leaves JUCE's own conversion in place, here and in the other add methods.
void ParameterLayoutBuilder::addBool (const juce::String& id, bool defaultValue, BoolToText toText,
                                      TextToBool fromText, const juce::String& label)
{
    addParameter (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { id, versionHint }, parameterIdToName (id), defaultValue,
        juce::AudioParameterBoolAttributes()
            .withStringFromValueFunction (std::move (toText))
            .withValueFromStringFunction (std::move (fromText))
            .withLabel (label)));
}

void ParameterLayoutBuilder::addChoice (const juce::String& id, const juce::StringArray& choices, int defaultIndex,
                                        IntToText toText, TextToInt fromText, const juce::String& label)
{
    addParameter (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { id, versionHint }, parameterIdToName (id), choices, defaultIndex,
        juce::AudioParameterChoiceAttributes()
            .withStringFromValueFunction (std::move (toText))
            .withValueFromStringFunction (std::move (fromText))
            .withLabel (label)));
}

// The default is a plain value within the range, not a normalised one.
void ParameterLayoutBuilder::addFloat (const juce::String& id, float defaultValue, juce::NormalisableRange<float> range,
                                       FloatToText toText, TextToFloat fromText, const juce::String& label,
                                       juce::AudioProcessorParameter::Category category)
{
    addParameter (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, versionHint }, parameterIdToName (id), range, defaultValue,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction (std::move (toText))
            .withValueFromStringFunction (std::move (fromText))
            .withLabel (label)
            .withCategory (category)));
}

void ParameterLayoutBuilder::addInt (const juce::String& id, int minimum, int maximum, int defaultValue,
                                     IntToText toText, TextToInt fromText, const juce::String& label)
{
    addParameter (std::make_unique<juce::AudioParameterInt> (
        juce::ParameterID { id, versionHint }, parameterIdToName (id), minimum, maximum, defaultValue,
        juce::AudioParameterIntAttributes()
            .withStringFromValueFunction (std::move (toText))
            .withValueFromStringFunction (std::move (fromText))
            .withLabel (label)));
}

juce::AudioProcessorValueTreeState::ParameterLayout ParameterLayoutBuilder::getLayout()
{
    // Without this the last group would be missing from the layout.
    finishGroup();
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (auto& group : finishedGroups)
        layout.add (std::move (group));
    // The moved-out pointers are null; clearing them makes a second call return an empty layout
    // instead of null groups.
    finishedGroups.clear();
    return layout;
}
} // namespace qv_plugin
