#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace qv_plugin
{
/** Builds JUCE parameters in named groups from ids. A parameter added while no group is
    open is discarded. */
class ParameterLayoutBuilder
{
public:
    using FloatToText = std::function<juce::String (float, int)>;
    using TextToFloat = std::function<float (const juce::String&)>;
    using IntToText = std::function<juce::String (int, int)>;
    using TextToInt = std::function<int (const juce::String&)>;
    using BoolToText = std::function<juce::String (bool, int)>;
    using TextToBool = std::function<bool (const juce::String&)>;

    /** Opens a first group when the id is not empty. */
    ParameterLayoutBuilder (int versionHint, const juce::String& firstGroupId);

    /** Closes the open group and opens a new one; its name is the id with "_" as " ". */
    void addGroup (const juce::String& groupId);

    void addBool (const juce::String& id, bool defaultValue, BoolToText toText, TextToBool fromText,
                  const juce::String& label);
    void addChoice (const juce::String& id, const juce::StringArray& choices, int defaultIndex,
                    IntToText toText, TextToInt fromText, const juce::String& label);
    void addFloat (const juce::String& id, float defaultValue, juce::NormalisableRange<float> range,
                   FloatToText toText, TextToFloat fromText, const juce::String& label,
                   juce::AudioProcessorParameter::Category category
                   = juce::AudioProcessorParameter::genericParameter);
    void addInt (const juce::String& id, int minimum, int maximum, int defaultValue,
                 IntToText toText, TextToInt fromText, const juce::String& label);

    void finishGroup();

    /** Closes the open group and hands over every finished group, in opening order. The
        builder is empty afterwards. */
    juce::AudioProcessorValueTreeState::ParameterLayout getLayout();

private:
    void addParameter (std::unique_ptr<juce::RangedAudioParameter> parameter);

    int versionHint;
    std::unique_ptr<juce::AudioProcessorParameterGroup> openGroup;
    std::vector<std::unique_ptr<juce::AudioProcessorParameterGroup>> finishedGroups;
};
} // namespace qv_plugin
