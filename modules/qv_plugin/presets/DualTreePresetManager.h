#pragma once

#include "ParameterIdRenamer.h"
#include "PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace qv_plugin
{
/** The preset manager of a plug-in whose state is two parameter states. Presets are JUCE's
    XML-in-binary of an element "main" holding both states (extension ".QV"). Chosen
    parameters can be kept unchanged across preset loads, and ids of loaded presets renamed.
    [message thread] */
class DualTreePresetManager : public PresetManager
{
public:
    struct KeptParameter
    {
        juce::String id;
        bool inSecondState = false;
    };

    DualTreePresetManager (juce::AudioProcessorValueTreeState& mainState, juce::AudioProcessorValueTreeState& secondState,
                           juce::UndoManager* undoManager, juce::File presetFolder,
                           std::unique_ptr<ParameterIdRenamer> renamer);

    void setKeptParameters (std::vector<KeptParameter> parameters) { keptParameters = std::move (parameters); }

protected:
    void restoreDefaultState() override;
    bool getStateData (juce::MemoryBlock& data) override;
    bool loadStateData (const void* data, size_t size) override;

private:
    void applyLoadedXml (const juce::XmlElement& xml);

    juce::AudioProcessorValueTreeState& mainState;
    juce::AudioProcessorValueTreeState& secondState;
    std::unique_ptr<ParameterIdRenamer> renamer;
    std::vector<KeptParameter> keptParameters;
    juce::ValueTree defaultMainTree, defaultSecondTree;
};
} // namespace qv_plugin
