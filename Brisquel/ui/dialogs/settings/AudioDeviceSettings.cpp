/*
 * Reads the audio device's state for the Audio page, applies one changed setting at a time and
 * sorts the device manager's change messages into own and external ones. Two flags decide the
 * sorting: a file-wide mark raised from any thread, and a per-object one that is up while messages
 * from an own change may still be queued. An external change is reported only when the mark is up
 * and the object is not ignoring.
 */
#include "AudioDeviceSettings.h"

#include <qv_util/qv_util.h>

#include <atomic>
#include <cmath>

namespace bq2::dialogs
{
namespace
{
// There is one mark for the whole program, so the first object that takes it in its callback
// clears it for the others.
std::atomic<bool> audioDeviceChangedExternally { false };

int roundHalfEven (double x)
{
    return (int) std::nearbyint (x);
}
} // namespace

void markAudioDeviceChangedExternally()
{
    audioDeviceChangedExternally.store (true);
}

AudioDeviceSettings::AudioDeviceSettings (juce::AudioDeviceManager& manager) : deviceManager (manager)
{
    deviceManager.addChangeListener (this);
    ignoreQueuedChanges();
}

AudioDeviceSettings::~AudioDeviceSettings()
{
    *alive = false;
    deviceManager.removeChangeListener (this);
}

void AudioDeviceSettings::ignoreQueuedChanges()
{
    // A change that sends no message (the same setup again, a refused one) must not leave the
    // flag up for the next real change: it is dropped once the queued messages are through.
    ignoreNextChange = true;
    // Two calls in a row give generations 1 and 2; the first queued lambda then sees 2 and leaves
    // the flag to the second. The weak pointer is tested first, because the object may be gone
    // when the lambda runs.
    const int generation = ++ignoreGeneration;
    juce::MessageManager::callAsync (
        [this, generation, living = std::weak_ptr<bool> (alive)]
        {
            if (! living.expired() && generation == ignoreGeneration)
                ignoreNextChange = false;
        });
}

void AudioDeviceSettings::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (onChange)
        onChange();
    // The order of the tests matters: while own changes are ignored the exchange is not reached,
    // so an external mark stays up for a later message.
    if (! ignoreNextChange && audioDeviceChangedExternally.exchange (false) && onExternalChange)
        onExternalChange();
    ignoreNextChange = false;
}

juce::String AudioDeviceSettings::apply (AudioSettingKind kind, const juce::String& name, int value)
{
    auto setup = deviceManager.getAudioDeviceSetup();
    if (kind == AudioSettingKind::outputDevice)
        setup.outputDeviceName = name;
    else if (kind == AudioSettingKind::sampleRate)
        setup.sampleRate = value;
    else if (kind == AudioSettingKind::bufferSize)
        setup.bufferSize = value;

    const auto error = deviceManager.setAudioDeviceSetup (setup, true);
    if (error.isNotEmpty())
        qv_util::logError ("AudioDeviceSettings::apply() - " + error);
    // This comes after the setup call so that the lambda is queued behind a change message which
    // that call posted.
    ignoreQueuedChanges();
    return error;
}

AudioSettingsModel AudioDeviceSettings::getModel()
{
    AudioSettingsModel m;
    m.getState = [this] { return buildAudioSettingsState (deviceManager); };
    m.setOutputDevice = [this] (const juce::String& name) { return apply (AudioSettingKind::outputDevice, name, 0); };
    m.setSampleRate = [this] (int rate) { return apply (AudioSettingKind::sampleRate, {}, rate); };
    m.setBufferSize = [this] (int size) { return apply (AudioSettingKind::bufferSize, {}, size); };
    return m;
}

AudioSettingsState buildAudioSettingsState (juce::AudioDeviceManager& manager)
{
    AudioSettingsState s;
    if (auto* type = manager.getCurrentDeviceTypeObject())
    {
        s.outputDevices = type->getDeviceNames (false);
        // The index is -1 when the current output is not among the listed names.
        s.outputIndex = s.outputDevices.indexOf (manager.getAudioDeviceSetup().outputDeviceName, false);
    }
    // Without an open device the rate and size lists stay empty and the current values stay 0.
    if (auto* device = manager.getCurrentAudioDevice())
    {
        for (auto rate : device->getAvailableSampleRates())
            s.sampleRates.push_back (roundHalfEven (rate));
        s.sampleRate = roundHalfEven (device->getCurrentSampleRate());
        for (auto size : device->getAvailableBufferSizes())
            s.bufferSizes.push_back (size);
        s.bufferSize = device->getCurrentBufferSizeSamples();
    }
    return s;
}
} // namespace bq2::dialogs
