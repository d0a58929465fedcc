/*
 * Gives access to two parameter states and the user settings file. Parameter lookups pick a state
 * by a flag and return null or 0 when the state or the id is missing. Settings calls go through
 * getSettings(), which relies on the storage options set in the constructor.
 */
#include "StateManagerBase.h"

#include <qv_util/qv_util.h>

namespace qv_plugin
{
StateManagerBase::StateManagerBase (juce::AudioProcessorValueTreeState* main,
                                    juce::AudioProcessorValueTreeState* second)
    : mainState (main), secondState (second)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Brisquel";
    // JUCE's Linux default would be ~/Brisquel; an absolute folder name puts the file at the
    // product's own user settings path instead.
    options.folderName = qv_util::folders::getApplicationDataFolder().getFullPathName();
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = true;
    options.doNotSave = false;
    // 0 makes JUCE write the file on every change instead of after a delay.
    options.millisecondsBeforeSaving = 0;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // Has to happen before the first getUserSettings(), which opens the file with these options.
    appProperties.setStorageParameters (options);
}

StateManagerBase::~StateManagerBase()
{
    // appProperties is destroyed only after this body, so the settings can still be reached here.
    if (auto* settings = appProperties.getUserSettings())
        settings->removeAllChangeListeners();
}

juce::AudioProcessorValueTreeState* StateManagerBase::stateFor (bool inMainState) const noexcept
{
    return inMainState ? mainState : secondState;
}

juce::RangedAudioParameter* StateManagerBase::getParameter (const juce::String& id, bool inMainState) const
{
    auto* state = stateFor (inMainState);
    return state != nullptr ? state->getParameter (id) : nullptr;
}

float StateManagerBase::getRawParameterValue (const juce::String& id, bool inMainState) const
{
    auto* state = stateFor (inMainState);
    if (state == nullptr)
        return 0.0f;
    auto* value = state->getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

juce::PropertiesFile* StateManagerBase::getSettings()
{
    return appProperties.getUserSettings();
}

bool StateManagerBase::setSetting (const juce::String& key, const juce::var& value)
{
    auto* settings = getSettings();
    if (settings == nullptr)
        return false;
    settings->setValue (key, value);
    // setValue() has already tried to write, so this retries only if that failed, and returns true
    // when nothing is pending.
    return settings->saveIfNeeded();
}

bool StateManagerBase::setSettingIfMissing (const juce::String& key, const juce::var& value)
{
    auto* settings = getSettings();
    if (settings == nullptr)
        return false;
    // An existing key keeps its value, even an empty one. The result then tells only that nothing
    // is left unsaved, not that the given value was stored.
    if (! settings->containsKey (key))
        settings->setValue (key, value);
    return settings->saveIfNeeded();
}

void StateManagerBase::clearSettings()
{
    if (auto* settings = getSettings())
        settings->clear();
}
} // namespace qv_plugin
