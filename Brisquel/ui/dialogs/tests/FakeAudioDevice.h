/*
 * Stands in for sound hardware so that a juce::AudioDeviceManager can be driven without any. The
 * manager asks the device type for names and has it create a device, which then reports fixed
 * capabilities and remembers what it was opened with. The starting rate travels from
 * openFakeDevice through the type into each device the type creates. No audio is ever pulled, so
 * the devices only track state.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace bq2::dialogs::test
{
/** An output device that offers fixed rates and buffer sizes; the one named "Busy" never opens. */
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (const juce::String& name, double currentRate) : AudioIODevice (name, "Fake"), rate (currentRate) {}

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256, 512 }; }
    int getDefaultBufferSize() override { return 512; }

    // An empty string means success and any other text is the error. The busy device returns
    // before a field changes, so it stays closed.
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double sampleRate, int bufferSize) override
    {
        if (getName() == "Busy")
            return "Busy is in use by another program";
        // A rate of zero or less keeps the rate from the constructor; the buffer size is taken as
        // given.
        if (sampleRate > 0.0)
            rate = sampleRate;
        buffer = bufferSize;
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    // The callback is dropped, so starting only flips the flag.
    void start (juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return buffer; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 24; }
    // A bit mask: 3 is binary 11, channels 0 and 1, matching the two output names.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double rate;
    int buffer = 512;
    bool opened = false, playing = false;
};

class FakeType : public juce::AudioIODeviceType
{
public:
    explicit FakeType (double currentRate = 48000.0) : AudioIODeviceType ("Fake"), rate (currentRate) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray ({ "Speakers", "Headphones", "Busy" });
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    // The index is a position in the output names, so "Headphones" gives 1; no device, or the
    // input side, gives -1.
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device == nullptr || asInput ? -1 : getDeviceNames (false).indexOf (device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    // The caller owns the returned device. An unlisted name gives nullptr, while "Busy" is listed
    // and fails only on opening.
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        return getDeviceNames (false).contains (outputName) ? new FakeDevice (outputName, rate) : nullptr;
    }

private:
    double rate;
};

/** A device manager whose only device type is the fake one, with "Speakers" open. */
inline void openFakeDevice (juce::AudioDeviceManager& manager, double rate = 48000.0)
{
    manager.addAudioDeviceType (std::make_unique<FakeType> (rate));
    // The type is selected by name, so it has to be registered first.
    manager.setCurrentAudioDeviceType ("Fake", true);
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = "Speakers";
    setup.bufferSize = 512;
    setup.useDefaultOutputChannels = true;
    // No inputs, two outputs, no saved state and no fallback to a default device if the setup
    // fails.
    manager.initialise (0, 2, nullptr, false, {}, &setup);
}
} // namespace bq2::dialogs::test
