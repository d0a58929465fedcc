/*
 * Checks the models behind the settings window without opening a dialog: folder sizes, cache
 * retention and clearing, the help state, the texts and the audio device state. The first four
 * tests run in a temporary home folder and read results back through the user settings, the files
 * on disk or a ViewSettings held by the test. The audio tests open a fake device on a real
 * juce::AudioDeviceManager, change it through AudioDeviceSettings and rebuild the state to see the
 * effect.
 */
#include "FakeAudioDevice.h"

#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/ui/dialogs/settings/AudioDeviceSettings.h>
#include <Brisquel/ui/dialogs/settings/SettingsPages.h>
#include <Brisquel/ui/editor/view/ViewSettings.h>
#include <qv_util/files/ProductFolders.h>

#include <gmock/gmock.h>
#include <support/TempHome.h>
#include <support/TestEnvironment.h>

using namespace bq2::dialogs;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace
{
class SettingsModels : public qv_test::TempHomeTest
{
};

// Creates the parent folders first, so a test can name a nested path directly. The ASSERT needs a
// void return type, and its failure leaves this helper without stopping the calling test.
void writeBytes (const juce::File& file, int count)
{
    file.getParentDirectory().createDirectory();
    juce::MemoryBlock block ((size_t) count, true);
    ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
}

bool makeLink (const juce::File& link, const juce::File& target)
{
    // JUCE calls this on the target and takes the link as the argument; true lets an existing link
    // be replaced.
    return target.createSymbolicLink (link, true);
}
} // namespace

TEST_F (SettingsModels, folderSizeLeavesOutDotEntriesAndNeverFollowsLinks)
{
    const auto root = home().getChildFile ("cache");
    EXPECT_EQ (folderSize (root), 0) << "missing folder";
    writeBytes (root.getChildFile ("a/processed.wav"), 1000);
    writeBytes (root.getChildFile ("a/analysis/result.bin"), 200);
    writeBytes (root.getChildFile (".DS_Store"), 50);
    writeBytes (root.getChildFile (".hidden/inside.bin"), 70);
    const auto outside = home().getChildFile ("outside");
    writeBytes (outside.getChildFile ("big.bin"), 100000);
    // The first link points back at the root, so following it would go round in circles; the other
    // two would bring in the 100000 bytes kept outside.
    ASSERT_TRUE (makeLink (root.getChildFile ("a/loop"), root));
    ASSERT_TRUE (makeLink (root.getChildFile ("elsewhere"), outside));
    ASSERT_TRUE (makeLink (root.getChildFile ("file-link"), outside.getChildFile ("big.bin")));

    // 1000 + 200: the 50 and 70 bytes under dot names and the linked bytes are left out.
    EXPECT_EQ (folderSize (root), 1200);

    const auto dotsOnly = home().getChildFile ("dots");
    writeBytes (dotsOnly.getChildFile (".a"), 10);
    EXPECT_EQ (folderSize (dotsOnly), 0);
}

TEST_F (SettingsModels, retentionReadsItsDefaultsNegativeValuesAsZeroAndStoresChoices)
{
    const auto cache = makeCacheSettingsModel();
    EXPECT_EQ (cache.getAiResultsDays(), 7);
    EXPECT_EQ (cache.getProcessedAudioDays(), 60);
    // Zero is the value daysText shows as Forever, so a negative setting reads as Forever too.
    ApplicationSettings::getInstance()->setValue (SettingsKeys::analysisCacheRetentionDays, -5);
    EXPECT_EQ (cache.getAiResultsDays(), 0);
    cache.setProcessedAudioDays (365);
    // The fallback of 0 differs from 365, so the check passes only on a stored value.
    EXPECT_EQ (ApplicationSettings::getInstance()->getIntValue (SettingsKeys::cacheRetentionDays, 0), 365);
}

TEST_F (SettingsModels, clearingRunsAwayFromTheMessageThreadAndReportsBackOnIt)
{
    const auto root = qv_util::folders::getAnalysableCacheFolder();
    writeBytes (root.getChildFile ("analysable_1/processed.wav"), 4000);
    const auto cache = makeCacheSettingsModel();
    EXPECT_EQ (cache.getCacheSizeBytes(), 4000);

    bool done = false, onMessageThread = false;
    // The callback writes locals by reference, so the test has to stay in this scope until it has
    // run; the wait below does that.
    cache.clearCache ([&]
                      {
                          done = true;
                          onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                      });
    EXPECT_FALSE (done) << "the call returns before the work is done";
    ASSERT_TRUE (qv_test::waitFor ([&] { return done; }));
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (cache.getCacheSizeBytes(), 0);
}

TEST_F (SettingsModels, helpStateCountsWhatIsHiddenAndShowAllBringsItBack)
{
    bq_ui::ViewSettings stored;
    stored.helpBarVisible = false;
    stored.markTipSeen (bq_ui::FixKind::breaths);
    stored.markTipSeen (bq_ui::FixKind::pops);
    int writes = 0;
    // The model gets a reader and a writer instead of a settings object, so getState sees what the
    // last write left in stored.
    const auto help = makeHelpSettingsModel ([&] { return stored; },
                                             [&] (const bq_ui::ViewSettings& v)
                                             {
                                                 stored = v;
                                                 ++writes;
                                             });
    // The hidden bar and the two seen tips make up the 3.
    EXPECT_EQ (help.getState().hiddenCount, 3);
    help.showAllTips();
    EXPECT_EQ (help.getState().hiddenCount, 0);
    EXPECT_TRUE (stored.helpBarVisible);
    help.setHelpBarShown (false);
    EXPECT_EQ (help.getState().hiddenCount, 1);
    help.setReduceMotion (true);
    EXPECT_TRUE (help.getState().reduceMotion);
    // One write per call: showAllTips brings back the bar and both tips in a single write.
    EXPECT_EQ (writes, 3);
}

TEST (SettingsTexts, daysOptionsAndValueTexts)
{
    // 45 is not among the presets, so it is added ahead of the closing 0. A current value of 0 or
    // -4 adds nothing, because the closing 0 already stands for Forever, and 60 is a preset
    // already.
    const struct
    {
        std::vector<int> presets;
        int current;
        std::vector<int> expected;
    } cases[] = {
        { { 1, 3, 7, 14, 30 }, 45, { 1, 3, 7, 14, 30, 45, 0 } },
        { { 1, 3, 7, 14, 30 }, 0, { 1, 3, 7, 14, 30, 0 } },
        { { 1, 3, 7, 14, 30 }, -4, { 1, 3, 7, 14, 30, 0 } },
        { { 14, 30, 60, 90, 180, 365 }, 60, { 14, 30, 60, 90, 180, 365, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_THAT (dayOptions (c.presets, c.current), ElementsAreArray (c.expected)) << c.current;

    EXPECT_EQ (daysText (1), "1 day");
    EXPECT_EQ (daysText (45), "45 days");
    EXPECT_EQ (daysText (0), "Forever");
    // 512 / 48000 is 10.67 ms. A rate of 0 gives the same text, so an unknown rate reads as 48000
    // Hz.
    EXPECT_EQ (bufferSizeText (512, 48000.0), "512 samples (10.7 ms)");
    EXPECT_EQ (bufferSizeText (512, 0.0), "512 samples (10.7 ms)");
    EXPECT_EQ (sampleRateText (44100), "44100 Hz");
    // The middle field is the hidden count; 1 takes the singular and 0 has its own sentence.
    EXPECT_EQ (hiddenTipsText ({ true, 1, false }), "1 thing is hidden");
    EXPECT_EQ (hiddenTipsText ({ true, 3, false }), "3 things are hidden");
    EXPECT_EQ (hiddenTipsText ({ true, 0, false }), "Everything is showing");
}

TEST (AudioDeviceSettings, readsWhatTheDeviceOffersRoundedAndAnUnknownOutputIsNotChosen)
{
    juce::AudioDeviceManager manager;
    // With no device open nothing is chosen, and -1 keeps that apart from index 0, the first
    // device.
    EXPECT_EQ (buildAudioSettingsState (manager).outputIndex, -1);
    test::openFakeDevice (manager, 44100.4);
    auto state = buildAudioSettingsState (manager);
    EXPECT_EQ (state.outputDevices, juce::StringArray ({ "Speakers", "Headphones", "Busy" }));
    EXPECT_EQ (state.outputIndex, 0);
    EXPECT_THAT (state.sampleRates, ElementsAre (44100, 48000));
    EXPECT_THAT (state.bufferSizes, ElementsAre (256, 512));
    EXPECT_EQ (state.bufferSize, 512);

    AudioDeviceSettings settings (manager);
    // The kind decides which argument matters: the number for a rate, the name for a device. An
    // empty string means success; a refusal returns its reason.
    EXPECT_EQ (settings.apply (AudioSettingKind::sampleRate, {}, 48000), juce::String());
    EXPECT_EQ (buildAudioSettingsState (manager).sampleRate, 48000);
    EXPECT_EQ (settings.apply (AudioSettingKind::outputDevice, "Headphones", 0), juce::String());
    EXPECT_EQ (buildAudioSettingsState (manager).outputIndex, 1);
    manager.closeAudioDevice();
    // Without an open device the rate falls to 0 and the list empties, instead of keeping the last
    // known values.
    state = buildAudioSettingsState (manager);
    EXPECT_TRUE (state.sampleRates.empty());
    EXPECT_EQ (state.sampleRate, 0);
}

TEST (AudioDeviceSettings, aRefusedSetupIsAnsweredAndOnlyChangesThisProgramCausedAreIgnored)
{
    juce::AudioDeviceManager manager;
    test::openFakeDevice (manager);
    // Opening the device queues change messages; this delivers them before settings exists, so
    // they do not disturb the counts below.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    AudioDeviceSettings settings (manager);
    int changes = 0, external = 0;
    settings.onChange = [&changes] { ++changes; };
    settings.onExternalChange = [&external] { ++external; };

    // The first message after construction is this program's own.
    markAudioDeviceChangedExternally();
    settings.changeListenerCallback (&manager);
    EXPECT_EQ (external, 0);
    settings.changeListenerCallback (&manager);
    EXPECT_EQ (external, 1) << "the flag stayed up for the next change";
    settings.changeListenerCallback (&manager);
    EXPECT_EQ (external, 1) << "and was cleared";

    EXPECT_EQ (settings.apply (AudioSettingKind::outputDevice, "Busy", 0), "Busy is in use by another program");
    settings.apply (AudioSettingKind::outputDevice, "Speakers", 0);
    // Lets the messages from these two calls arrive, so that no expected own change is left over
    // to swallow the external one below.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // Applying the setup in use sends no change message; the next real change still counts.
    settings.apply (AudioSettingKind::outputDevice, manager.getAudioDeviceSetup().outputDeviceName, 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    markAudioDeviceChangedExternally();
    settings.changeListenerCallback (&manager);
    EXPECT_EQ (external, 2);
    // The four direct callbacks each count as a change; messages from the manager itself may add
    // more, hence a lower bound.
    EXPECT_GE (changes, 4);
}
