#include "StandaloneAudioDevices.h"

#include <Brisquel/ui/dialogs/settings/AudioDeviceSettings.h>
#include <Brisquel/ui/editor/shell/ProductDialogs.h>

#include <qv_util/qv_util.h>

StandaloneAudioDevices::StandaloneAudioDevices (juce::AudioDeviceManager& deviceManager) : manager (deviceManager)
{
    for (auto* type : manager.getAvailableDeviceTypes())
    {
        type->addListener (this);
        watchedTypes.add (type);
    }
    manager.addChangeListener (this);
    rememberDeviceInUse();
    bq2::editor::setStandaloneDeviceManager (&manager);
}

StandaloneAudioDevices::~StandaloneAudioDevices()
{
    if (bq2::editor::getStandaloneDeviceManager() == &manager)
        bq2::editor::setStandaloneDeviceManager (nullptr);
    manager.removeChangeListener (this);
    for (auto* type : watchedTypes)
        type->removeListener (this);
}

void StandaloneAudioDevices::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rememberDeviceInUse();
}

void StandaloneAudioDevices::rememberDeviceInUse()
{
    if (auto* device = manager.getCurrentAudioDevice())
    {
        deviceInUse = device->getName();
        typeInUse = device->getTypeName();
    }
    else
    {
        deviceInUse = {};
        typeInUse = {};
    }
}

bool StandaloneAudioDevices::isListed (const juce::String& typeName, const juce::String& deviceName) const
{
    for (auto* type : watchedTypes)
        if (type->getTypeName() == typeName && type->getDeviceNames (false).contains (deviceName))
            return true;
    return false;
}

void StandaloneAudioDevices::audioDeviceListChanged()
{
    // The device manager hears of the new list first and may already have moved to another
    // device, so the question is whether the device that was in use is still there at all.
    // A device that merely appeared changes nothing the user chose.
    if (deviceInUse.isNotEmpty() && ! isListed (typeInUse, deviceInUse))
    {
        qv_util::logInfo ("StandaloneAudioDevices::audioDeviceListChanged - The output device \"" + deviceInUse + "\" went away");
        bq2::dialogs::markAudioDeviceChangedExternally();
    }
    rememberDeviceInUse();
}
