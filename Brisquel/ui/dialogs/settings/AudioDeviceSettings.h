#pragma once

#include "SettingsModel.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace bq2::dialogs
{
enum class AudioSettingKind : int
{
    outputDevice = 0,
    sampleRate = 1,
    bufferSize = 2,
};

/** Connects the Audio page to the standalone program's device manager: reads what the device
    offers, applies the user's choice and reports the manager's change messages, telling
    apart those that this object's own changes caused. [message thread] */
class AudioDeviceSettings : public juce::ChangeListener
{
public:
    std::function<void()> onChange;
    /** A change made outside the program (see markAudioDeviceChangedExternally). */
    std::function<void()> onExternalChange;

    explicit AudioDeviceSettings (juce::AudioDeviceManager& deviceManager);
    ~AudioDeviceSettings() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Applies one setting; answers the device manager's error text, empty when it took it. */
    juce::String apply (AudioSettingKind kind, const juce::String& name, int value);

    /** Callbacks that refer to this object and must not outlive it. */
    AudioSettingsModel getModel();

private:
    /** The change messages already queued when this runs are ours; later ones are not. */
    void ignoreQueuedChanges();

    juce::AudioDeviceManager& deviceManager;
    bool ignoreNextChange = true;
    int ignoreGeneration = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};

AudioSettingsState buildAudioSettingsState (juce::AudioDeviceManager& deviceManager);

/** Whoever notices a change of the audio setup made outside the program raises this; the
    next change message that this program did not cause reports it. [any thread] */
void markAudioDeviceChangedExternally();
} // namespace bq2::dialogs
