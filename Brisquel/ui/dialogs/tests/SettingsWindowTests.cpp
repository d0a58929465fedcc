/*
 * Drives a real SettingsDialog in a test window and compares what it shows with what its model and
 * the user settings hold. A test builds a SettingsModel with modelWith, adjusts it if needed,
 * opens the dialog with setAnchor, then clicks or selects and reads the page back. Settings
 * written before the dialog is built decide its first page and shown values, while the cache size
 * is measured again on opening. Pages reach the outside through the model, so the help test can
 * put in recording lambdas and the audio test a fake or a real device manager.
 */
#include "DialogStage.h"
#include "FakeAudioDevice.h"

#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/ui/dialogs/settings/AudioDeviceSettings.h>
#include <Brisquel/ui/dialogs/settings/SettingsDialog.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/motion/Animator.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/base/MotionRoot.h>
#include <qv_util/files/ProductFolders.h>

#include <gmock/gmock.h>
#include <support/GuiTestWindow.h>
#include <support/TempHome.h>
#include <support/TestEnvironment.h>

using namespace bq2::dialogs;
using Page = SettingsDialog::Page;

namespace
{
class SettingsWindow : public test::DialogWindowTest<900, 620>
{
protected:
    static juce::String storedPage()
    {
        // The marker tells a missing setting from an empty one, which the first two cases below
        // keep apart.
        return ApplicationSettings::getInstance()->getValue (SettingsKeys::settingsPage, "<none>");
    }
};

// Being given an audio model, even a default one, is what makes the Audio page available;
// otherwise the page is left out of the list. The last page is bound to the real user settings, so
// choices made in the dialog can be read back with storedPage.
SettingsModel modelWith (bool audio, AudioSettingsModel audioModel = {})
{
    SettingsModel m;
    bindLastPageToUserSettings (m);
    if (audio)
        m.audio = std::move (audioModel);
    return m;
}

// Reads the labels in list order; a label's position is the index that onPageSelected takes.
juce::StringArray navItems (SettingsDialog& d)
{
    juce::StringArray names;
    for (const auto& item : d.getDialog().getPageList()->getItems())
        names.add (item.label);
    return names;
}
} // namespace

TEST_F (SettingsWindow, opensOnTheRememberedPageWhenAvailableAndOnlyUserChoicesAreStored)
{
    // A stored page opens only if its name matches exactly and the page exists: "audio" without an
    // audio model and "Help" with a capital both fall back to the cache page, as do a missing and
    // an empty setting.
    const struct
    {
        const char* stored;
        bool audio;
        Page expected;
    } cases[] = {
        { nullptr, false, Page::cache }, { "", true, Page::cache },     { "audio", false, Page::cache },
        { "audio", true, Page::audio },  { "help", false, Page::help }, { "Help", false, Page::cache },
    };
    for (const auto& c : cases)
    {
        auto settings = ApplicationSettings::getInstance();
        // Removed in each round, so a value from the case before cannot stand in for the missing
        // one.
        settings->getPropertiesFile().removeValue (SettingsKeys::settingsPage);
        if (c.stored != nullptr)
            settings->setValue (SettingsKeys::settingsPage, juce::String (c.stored));
        const auto before = storedPage();
        SettingsDialog dialog (modelWith (c.audio));
        dialog.setAnchor (&root);
        EXPECT_TRUE (dialog.isShowing());
        EXPECT_EQ (dialog.getCurrentPage(), c.expected) << (c.stored ? c.stored : "missing") << c.audio;
        EXPECT_EQ (storedPage(), before) << "opening writes nothing";
        dialog.close();
    }

    SettingsDialog withAudio (modelWith (true));
    EXPECT_EQ (navItems (withAudio), juce::StringArray ({ "Local Cache", "Help", "Audio" }));
    SettingsDialog dialog (modelWith (false));
    EXPECT_EQ (navItems (dialog), juce::StringArray ({ "Local Cache", "Help" }));
    int closes = 0;
    dialog.onClose = [&closes] { ++closes; };
    dialog.setAnchor (&root);
    auto& list = *dialog.getDialog().getPageList();
    window->click (list, list.itemBounds (1).getCentre());
    EXPECT_EQ (dialog.getCurrentPage(), Page::help);
    EXPECT_EQ (storedPage(), "help");
    // A marker that names no page: if it is still there after a call, the call stored nothing.
    ApplicationSettings::getInstance()->setValue (SettingsKeys::settingsPage, "x");
    dialog.showPage (Page::help);
    EXPECT_EQ (storedPage(), "help") << "choosing the page shown is a choice too";
    ApplicationSettings::getInstance()->setValue (SettingsKeys::settingsPage, "x");
    // With audio left out the pages are 0 and 1, so 2 is one past the end.
    dialog.getDialog().onPageSelected (2);
    dialog.getDialog().onPageSelected (-1);
    EXPECT_EQ (storedPage(), "x") << "indexes outside the pages change nothing";
    EXPECT_EQ (dialog.getCurrentPage(), Page::help);
    dialog.showPage (Page::audio);
    EXPECT_EQ (dialog.getCurrentPage(), Page::help) << "not available here";
    dialog.close();
    // The second close finds the dialog closed already and must not report again.
    dialog.close();
    EXPECT_EQ (closes, 1);
}

TEST_F (SettingsWindow, aPageTallerThanTheAreaIsNarrowedForTheBarAndTheAreaTakesKeys)
{
    SettingsDialog dialog (modelWith (false));
    dialog.setAnchor (&root);
    auto& area = dialog.getScrollArea();
    // Resizing the scroll area's parent lays the page out again without touching the window.
    auto& content = *area.getParentComponent();
    auto* page = dialog.pageComponent (Page::cache);

    // The page fits in 2000 px, so it keeps the full width, and with nothing to scroll the area
    // does not ask for keys.
    content.setSize (460, 2000);
    EXPECT_EQ (page->getWidth(), 460);
    EXPECT_EQ (page->getHeight(), page->heightForWidth (460));
    EXPECT_FALSE (area.getWantsKeyboardFocus());

    content.setSize (460, 120);
    // The bar takes 14 px: 460 - 14 = 446. The height has to be worked out again for this width,
    // since narrower text may wrap to more lines.
    EXPECT_EQ (page->getWidth(), 446);
    EXPECT_EQ (page->getHeight(), page->heightForWidth (446));
    EXPECT_TRUE (area.getWantsKeyboardFocus());
    EXPECT_GT (page->heightForWidth (200), page->heightForWidth (446)) << "wrapped hints grow the page";
    EXPECT_EQ (page->heightForWidth (900), page->heightForWidth (400)) << "hints are at most 400 px wide";
}

TEST_F (SettingsWindow, theCachePageShowsTheSizeClearsInTheBackgroundAndStoresRetention)
{
    const auto cacheRoot = qv_util::folders::getAnalysableCacheFolder();
    // Set before the dialog is built, as the options are made from the stored value: 45 is no
    // preset and gets its own entry at index 5, ahead of Forever at 6.
    ApplicationSettings::getInstance()->setValue (SettingsKeys::analysisCacheRetentionDays, 45);
    SettingsModel model = modelWith (false);
    model.cache = makeCacheSettingsModel();
    SettingsDialog dialog (model);
    auto& page = *dynamic_cast<CachePage*> (dialog.pageComponent (Page::cache));

    EXPECT_EQ (page.getSizeRow().text, "0 B");
    // An empty cache leaves nothing to clear, so the button is off.
    EXPECT_FALSE (page.getSizeRow().button.isEnabled());

    auto& ai = page.getAiResultsSelect();
    EXPECT_EQ (ai.getItems(), juce::StringArray ({ "1 day", "3 days", "7 days", "14 days", "30 days", "45 days", "Forever" }));
    EXPECT_EQ (ai.getSelectedIndex(), 5);
    EXPECT_EQ (page.getProcessedAudioSelect().getSelectedText(), "60 days");
    ai.setSelectedIndex (6);
    // Forever is stored as 0; the fallback of -1 shows that the 0 was really written.
    EXPECT_EQ (ApplicationSettings::getInstance()->getIntValue (SettingsKeys::analysisCacheRetentionDays, -1), 0);

    ASSERT_TRUE (cacheRoot.getChildFile ("analysable_7").createDirectory());
    ASSERT_TRUE (cacheRoot.getChildFile ("analysable_7/processed.wav").replaceWithText (juce::String::repeatedString ("x", 2500)));
    // The files appeared after the page was built, so the new size shows that opening measures the
    // folder again.
    dialog.setAnchor (&root);
    EXPECT_EQ (page.getSizeRow().text, "2 kB");
    ASSERT_TRUE (page.getSizeRow().button.isEnabled());
    save ("settings_cache.png");
    // The click only starts the clearing. The button must go off at once, while the text follows
    // when the background work reports back.
    window->click (page.getSizeRow().button);
    EXPECT_FALSE (page.getSizeRow().button.isEnabled()) << "no second clearing while one runs";
    ASSERT_TRUE (qv_test::waitFor ([&] { return page.getSizeRow().text == "0 B"; }));
    EXPECT_FALSE (page.getSizeRow().button.isEnabled());
    EXPECT_FALSE (cacheRoot.getChildFile ("analysable_7").exists());
}

TEST_F (SettingsWindow, theHelpPageFollowsItsModelAndWritesTheUsersChanges)
{
    // Bar hidden, three things hidden in total, motion not reduced. The bar is one of the three,
    // so turning it on leaves two.
    HelpState state { false, 3, false };
    std::vector<std::string> calls;
    SettingsModel model = modelWith (false);
    // The lambdas below change state without telling the page, so the page has to ask getState
    // again after a change to show the new values.
    model.help.getState = [&state] { return state; };
    model.help.setHelpBarShown = [&] (bool on)
    {
        calls.push_back (on ? "bar on" : "bar off");
        state.helpBarShown = on;
        state.hiddenCount += on ? -1 : 1;
    };
    model.help.showAllTips = [&]
    {
        calls.push_back ("show all");
        // Showing the tips must keep the motion choice made just before.
        state = { true, 0, state.reduceMotion };
    };
    model.help.setReduceMotion = [&] (bool on)
    {
        calls.push_back (on ? "reduce" : "full");
        state.reduceMotion = on;
    };
    // Takes the place of the reader bound by modelWith, so the dialog opens on the help page
    // whatever the user settings hold.
    model.getLastPage = [] { return juce::String ("help"); };
    SettingsDialog dialog (model);
    dialog.setAnchor (&root);
    auto& page = *dynamic_cast<HelpPage*> (dialog.pageComponent (Page::help));
    EXPECT_EQ (page.getTipsRow().text, "3 things are hidden");
    EXPECT_FALSE (page.getBarRow().toggle.isOn());
    save ("settings_help.png");

    window->click (page.getBarRow().toggle);
    EXPECT_EQ (page.getTipsRow().text, "2 things are hidden");
    window->click (page.getMotionRow().toggle);
    EXPECT_TRUE (page.getMotionRow().toggle.isOn());
    window->click (page.getTipsRow().button);
    EXPECT_EQ (page.getTipsRow().text, "Everything is showing");
    EXPECT_FALSE (page.getTipsRow().button.isEnabled());
    // The exact list shows that a click makes one call and that refreshing a toggle does not write
    // its value back.
    EXPECT_THAT (calls, testing::ElementsAre ("bar on", "reduce", "show all"));
}

TEST_F (SettingsWindow, theAudioPageListsTheDevicesShowsRefusalsAndSaysWhenThereIsNoOutput)
{
    juce::AudioDeviceManager manager;
    test::openFakeDevice (manager);
    // The order of these locals matters: the dialog's model comes from deviceSettings, which works
    // on manager, and they are destroyed in reverse.
    AudioDeviceSettings deviceSettings (manager);
    SettingsDialog dialog (modelWith (true, deviceSettings.getModel()));
    dialog.showPage (Page::audio);
    dialog.setAnchor (&root);
    auto& page = *dynamic_cast<AudioPage*> (dialog.pageComponent (Page::audio));
    EXPECT_EQ (page.getOutputSelect().getSelectedText(), "Speakers");
    EXPECT_EQ (page.getRateSelect().getItems(), juce::StringArray ({ "44100 Hz", "48000 Hz" }));
    EXPECT_EQ (page.getBufferSelect().getSelectedText(), "512 samples (10.7 ms)");
    save ("settings_audio.png");

    // Index 2 is the fake device that refuses to open. The reason goes into the hint, and the list
    // stays enabled so that another device can be picked.
    page.getOutputSelect().setSelectedIndex (2);
    EXPECT_TRUE (page.getOutputBlock().getHint().contains ("Busy is in use by another program"));
    EXPECT_TRUE (page.getOutputSelect().isEnabled());
    save ("settings_audio_refused.png");
    // A choice that succeeds has to take the refusal out of the hint again.
    page.getOutputSelect().setSelectedIndex (1);
    EXPECT_EQ (page.getOutputBlock().getHint(), bq2::text::get (bq2::text::TextId::audioOutputHint));
    EXPECT_EQ (manager.getAudioDeviceSetup().outputDeviceName, "Headphones");
    dialog.close();

    // This program's own ALSA devices: on a machine without a sound card there are none.
    juce::AudioDeviceManager alsa;
    // Asks for no inputs and two outputs, with no saved state. The returned error text is not
    // checked, as the expectations below follow whatever the machine offers.
    alsa.initialise (0, 2, nullptr, true);
    AudioDeviceSettings alsaSettings (alsa);
    SettingsDialog real (modelWith (true, alsaSettings.getModel()));
    real.showPage (Page::audio);
    real.setAnchor (&root);
    auto& realPage = *dynamic_cast<AudioPage*> (real.pageComponent (Page::audio));
    // The expected values come from the same manager as the page, so the checks hold with or
    // without a sound card.
    const auto state = buildAudioSettingsState (alsa);
    EXPECT_EQ (realPage.getOutputSelect().getItems(), state.outputDevices);
    EXPECT_EQ (realPage.getOutputSelect().isEnabled(), ! state.outputDevices.isEmpty());
    if (state.outputDevices.isEmpty())
        EXPECT_EQ (realPage.getOutputBlock().getHint(), bq2::text::get (bq2::text::TextId::audioNoOutput));
    // Checked apart from the list: a device can be listed and still not be open, and without an
    // open one there is no rate or buffer size to choose.
    if (alsa.getCurrentAudioDevice() == nullptr)
    {
        EXPECT_FALSE (realPage.getRateSelect().isEnabled());
        EXPECT_FALSE (realPage.getBufferSelect().isEnabled());
    }
    save ("settings_audio_this_machine.png");
    real.close();
}
