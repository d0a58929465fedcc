#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qv_plugin
{
/** Holds two parameter states (not owned) and the user settings file, for the editor base,
    the parameter window and the two-tree preset manager. [message thread] */
class StateManagerBase
{
public:
    StateManagerBase (juce::AudioProcessorValueTreeState* mainState,
                      juce::AudioProcessorValueTreeState* secondState);

    /** Each concrete manager says how its two states are stored and restored. */
    virtual juce::ValueTree createStateToStore() = 0;
    virtual void restoreFromState (const juce::ValueTree& state) = 0;

    virtual ~StateManagerBase();

    /** The parameter of that id in the main or the second state, or null. */
    juce::RangedAudioParameter* getParameter (const juce::String& id, bool inMainState = true) const;

    /** The parameter's current plain value; 0 when there is no such parameter. */
    float getRawParameterValue (const juce::String& id, bool inMainState = true) const;

    /** The main or the second parameter state; may be null. */
    juce::AudioProcessorValueTreeState* getState (bool main = true) const noexcept { return stateFor (main); }

    juce::PropertiesFile* getSettings();

    /** Sets the key and saves if needed; true when saving succeeded. */
    bool setSetting (const juce::String& key, const juce::var& value);

    /** Sets the key only when the file lacks it, then saves if needed. */
    bool setSettingIfMissing (const juce::String& key, const juce::var& value);

    void clearSettings();

protected:
    juce::AudioProcessorValueTreeState* mainState = nullptr;
    juce::AudioProcessorValueTreeState* secondState = nullptr;
    juce::ApplicationProperties appProperties;

private:
    juce::AudioProcessorValueTreeState* stateFor (bool inMainState) const noexcept;

    JUCE_DECLARE_NON_COPYABLE (StateManagerBase)
};
} // namespace qv_plugin
