#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** The standalone program's audio devices as its editors see them: offers the plug-in
    holder's device manager to the settings' Audio page for as long as this lives, and
    notices when the output device in use disappears outside the program (unplugged, taken
    away by the system), which the settings then tell the user about. [message thread] */
class StandaloneAudioDevices : private juce::ChangeListener,
                               private juce::AudioIODeviceType::Listener
{
public:
    explicit StandaloneAudioDevices (juce::AudioDeviceManager& deviceManager);
    ~StandaloneAudioDevices() override;

    /** The output device whose disappearance counts as a change made outside the program. */
    const juce::String& getDeviceInUse() const noexcept { return deviceInUse; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void audioDeviceListChanged() override;
    void rememberDeviceInUse();
    bool isListed (const juce::String& typeName, const juce::String& deviceName) const;

    juce::AudioDeviceManager& manager;
    juce::String deviceInUse, typeInUse;
    juce::Array<juce::AudioIODeviceType*> watchedTypes;
};
