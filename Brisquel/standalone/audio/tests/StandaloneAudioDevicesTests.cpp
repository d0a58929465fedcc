/*
 * Drives a StandaloneAudioDevices with a fake device type and checks which device changes are
 * reported as coming from outside the program. HotplugType edits its name lists and calls the
 * device listeners, settle() lets the resulting messages arrive, and only then are the counters
 * read. The steps share one device manager, so each starts from the device the step before left in
 * use.
 */
#include <Brisquel/standalone/audio/StandaloneAudioDevices.h>
#include <Brisquel/ui/dialogs/settings/AudioDeviceSettings.h>
#include <Brisquel/ui/dialogs/tests/FakeAudioDevice.h>
#include <Brisquel/ui/editor/shell/ProductDialogs.h>

#include <gtest/gtest.h>

namespace
{
/** The fake device type whose devices can be unplugged and plugged in again. */
class HotplugType : public bq2::dialogs::test::FakeType
{
public:
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        auto names = FakeType::getDeviceNames (wantInputNames);
        if (! wantInputNames)
            names.addArray (pluggedIn);
        // Removal comes last, so it wins over both the base names and pluggedIn: "USB Headset",
        // plugged in and then unplugged, stays in pluggedIn but is no longer listed.
        for (const auto& name : unplugged)
            names.removeString (name);
        return names;
    }
    void unplug (const juce::String& name)
    {
        unplugged.add (name);
        callDeviceChangeListeners();
    }
    void plugIn (const juce::String& name)
    {
        // The name has to leave unplugged too, or getDeviceNames() would go on hiding it.
        unplugged.removeString (name);
        pluggedIn.addIfNotAlreadyThere (name);
        callDeviceChangeListeners();
    }

private:
    juce::StringArray unplugged, pluggedIn;
};

// The device manager's change messages are asynchronous, so the message loop must run before their
// effects can be checked.
void settle()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

struct Devices
{
    Devices()
    {
        auto owned = std::make_unique<HotplugType>();
        type = owned.get();
        manager.addAudioDeviceType (std::move (owned));
        manager.setCurrentAudioDeviceType ("Fake", true);
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.outputDeviceName = "Speakers";
        setup.useDefaultOutputChannels = true;
        manager.initialise (0, 2, nullptr, false, {}, &setup);
        settle();
    }
    juce::AudioDeviceManager manager;
    // Not owned: the manager deletes the type, so the pointer holds for as long as the manager
    // does.
    HotplugType* type = nullptr;
};
} // namespace

TEST (StandaloneAudioDevices, onlyTheDeviceInUseGoingAwayCountsAsAChangeFromOutside)
{
    Devices devices;
    ASSERT_EQ (devices.manager.getAudioDeviceSetup().outputDeviceName, "Speakers");
    {
        StandaloneAudioDevices watch (devices.manager);
        EXPECT_EQ (bq2::editor::getStandaloneDeviceManager(), &devices.manager) << "offered to the settings while it lives";

        bq2::dialogs::AudioDeviceSettings settings (devices.manager);
        int changes = 0, external = 0;
        settings.onChange = [&changes] { ++changes; };
        settings.onExternalChange = [&external] { ++external; };
        settle();

        struct Step
        {
            const char* what;
            std::function<void()> act;
            // A running total, not the step's own count: the last two steps expect 1 and then 2
            // because the counter is never reset.
            int external;
        };
        const Step steps[] = {
            { "a device plugged in", [&] { devices.type->plugIn ("USB Headset"); }, 0 },
            { "an unused device unplugged", [&] { devices.type->unplug ("Headphones"); }, 0 },
            { "the user's own choice", [&] { settings.apply (bq2::dialogs::AudioSettingKind::outputDevice, "USB Headset", 0); }, 0 },
            { "the device in use unplugged", [&] { devices.type->unplug ("USB Headset"); }, 1 },
            { "the device the manager fell back to unplugged", [&] { devices.type->unplug (devices.manager.getAudioDeviceSetup().outputDeviceName); }, 2 },
        };
        for (const auto& step : steps)
        {
            step.act();
            settle();
            EXPECT_EQ (external, step.external) << step.what;
            EXPECT_EQ (watch.getDeviceInUse(), devices.manager.getCurrentAudioDevice() != nullptr ? devices.manager.getCurrentAudioDevice()->getName() : juce::String())
                << step.what;
        }
        EXPECT_GE (changes, 3);
    }
    // The inner scope has destroyed the watcher while the manager still lives, so this checks that
    // its destructor withdrew the manager.
    EXPECT_EQ (bq2::editor::getStandaloneDeviceManager(), nullptr);
}
