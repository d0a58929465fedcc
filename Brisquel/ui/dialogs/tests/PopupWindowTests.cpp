/*
 * Opens the application's popups in a real test window and answers them with clicks and key
 * presses. The fixture supplies a fresh home folder, so settings, consent flags and presets start
 * clean for each test. The tests then check which callbacks ran, in what order, and what was
 * stored. Where the web is involved, a local HTTP stub answers instead. Service addresses and
 * consent state outlive a single test, so the tests that change them set them back at the end.
 */
#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/ui/dialogs/popups/CookiePopup.h>
#include <Brisquel/ui/dialogs/popups/DefaultPresetUpdatePopup.h>
#include <Brisquel/ui/dialogs/popups/ExportSampleRatePopup.h>
#include <Brisquel/ui/dialogs/popups/ProductPopups.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <qv_instrumentation/qv_instrumentation.h>
#include <qv_instrumentation/tests/HttpStub.h>
#include <qv_util/files/ProductFolders.h>
#include <qv_util/web/WebApiSettings.h>

#include <gmock/gmock.h>
#include <support/GuiTestWindow.h>
#include <support/TempHome.h>
#include <support/TestEnvironment.h>

using testing::ElementsAre;

namespace
{
// The size is set in the constructor because SetUp reads it to size the window.
struct Stage : juce::Component
{
    Stage() { setSize (760, 520); }
    void paint (juce::Graphics& g) override { g.fillAll (bq2::theme::Palette::window); }
};

/** A real window with a fresh home folder; popups shown over its content. */
class Popups : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        window = std::make_unique<qv_test::GuiTestWindow> (stage, stage.getWidth(), stage.getHeight());
    }

    // Undone in reverse of SetUp: the window goes while the stage and the home folder are still
    // there.
    void TearDown() override
    {
        window.reset();
        TempHomeTest::TearDown();
    }

    void show (qv_gui::ButtonPopup& popup)
    {
        popup.showOn (&stage);
        EXPECT_TRUE (popup.isVisible());
    }

    void save (const char* name)
    {
        window->snapshot (qv_test::getScreenshotFolder ("bq_ui_dialogs").getChildFile (name));
    }

    // The assertion leaves only this helper, so after a bad index the calling test carries on
    // without a click.
    void clickButton (qv_gui::ButtonPopup& popup, size_t index)
    {
        ASSERT_LT (index, popup.getButtons().size());
        window->click (*popup.getButtons()[index]);
    }

    // The popup takes the focus first so that the key reaches it. The result is what the window
    // reports: the tests expect true where Escape closes the popup and false for the consent
    // popup, which stays open.
    bool pressEscape (qv_gui::ButtonPopup& popup)
    {
        popup.grabKeyboardFocus();
        return window->pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    }

    // Declared before the window, so it is destroyed after it.
    Stage stage;
    std::unique_ptr<qv_test::GuiTestWindow> window;
};

// Texts come in button order, so a position here is the index that clickButton takes.
juce::StringArray buttonTexts (const qv_gui::ButtonPopup& popup)
{
    juce::StringArray texts;
    for (const auto& b : popup.getButtons())
        texts.add (b->getButtonText());
    return texts;
}
} // namespace

TEST_F (Popups, theProductStyleIsAppliedAndTheAudioDevicePopupHasOneButtonThatCloses)
{
    bq2::dialogs::AudioDeviceChangedPopup popup;
    EXPECT_EQ (popup.getStyle().panelColour, bq2::theme::Palette::panel);
    EXPECT_EQ (popup.getStyle().buttonHeight, 30);
    EXPECT_FALSE (popup.getStyle().showIcon);
    EXPECT_EQ (popup.getHeading(), "Audio Device Changed");
    EXPECT_EQ (buttonTexts (popup), juce::StringArray ("OK"));
    EXPECT_FALSE (popup.getShowAgainToggle().isVisible());
    // No button handler is set here, so the click has to close the popup by itself and report that
    // once.
    int closes = 0;
    popup.onClose = [&closes] { ++closes; };
    show (popup);
    save ("audio_device_changed.png");
    clickButton (popup, 0);
    EXPECT_FALSE (popup.isVisible());
    EXPECT_EQ (closes, 1);
}

TEST_F (Popups, closingWithoutAButtonStoresTheAnswerOnceAndKeepsTheEarlierCallbacks)
{
    const struct
    {
        const char* name;
        bool byButton;
        int stores;
    } cases[] = { { "close cross", false, 1 }, { "Later", true, 0 } };
    for (const auto& c : cases)
    {
        qv_gui::ButtonPopup popup;
        bq2::dialogs::styleProductUpdatePopup (popup);
        ASSERT_EQ (buttonTexts (popup), juce::StringArray ({ "Later", "Download" })) << c.name;
        // Collects every callback in one list, so the test checks the order as well as the counts.
        std::vector<std::string> calls;
        popup.onButtonClicked = [&] (int index, bool)
        {
            calls.push_back ("button " + std::to_string (index));
            popup.dismiss();
        };
        popup.onClose = [&] { calls.push_back ("done"); };
        // Comes after both handlers are assigned because it wraps them; a handler assigned later
        // would replace the wrapper. The button handler dismisses the popup itself, so the answer
        // must be noted before that handler runs, or the close would store as well.
        bq2::dialogs::storeAnswerOnClose (popup, [&] { calls.push_back ("store"); });
        show (popup);
        if (c.name == std::string ("close cross"))
            save ("product_update.png");
        if (c.byButton)
            clickButton (popup, 0);
        else
            window->click (popup.getCloseButton());
        EXPECT_FALSE (popup.isVisible()) << c.name;
        // A button answer runs only the earlier callbacks. The close cross has no answer, so the
        // store runs, and before the earlier onClose.
        if (c.byButton)
            EXPECT_THAT (calls, ElementsAre ("button 0", "done")) << c.name;
        else
            EXPECT_THAT (calls, ElementsAre ("store", "done")) << c.name;
    }

    // Has no callbacks of its own, so the wrappers must cope with empty ones. They are called
    // directly, without showing the popup.
    qv_gui::ButtonPopup bare;
    int stores = 0;
    bq2::dialogs::storeAnswerOnClose (bare, [&stores] { ++stores; });
    // The button answer covers one close only: the first onClose uses it up and stores nothing,
    // the second stores, giving 1.
    bare.onButtonClicked (0, false);
    bare.onClose();
    bare.onClose();
    EXPECT_EQ (stores, 1) << "one button answer, then one close without";
    // With a null manager the close has nothing to store and must still return normally.
    bq2::dialogs::storeAnswerOnClose (bare, std::shared_ptr<qv_util::ProductUpdateManager>());
    bare.onClose();
}

TEST_F (Popups, aMarketingPopupClosedWithoutAButtonStoresTheMessageThatWasLatestWhenItWasDressed)
{
    qv_test::HttpStub stub;
    // The manager keeps state for the whole process, so it is cleared here and again at the end.
    qv_util::MarketingUpdateManager::resetProcessStateForTesting();
    qv_util::setWebApiBaseUrl (stub.getBaseUrl());
    juce::PropertiesFile::Options options;
    // Zero makes the properties file save on each change instead of after a delay.
    options.millisecondsBeforeSaving = 0;
    juce::PropertiesFile global (home().getChildFile ("global.settings"), options);
    const auto message = [] (const char* id)
    {
        return qv_test::StubResponse { 200, juce::String (R"({"id":")") + id
                                                + R"(","heading":"News","text":"Something new.","buttons":[{"label":"Read","link":"https://quorvane.invalid/n","highlighted":true}]})" };
    };
    // Replies are served in the order queued: the first fetch gets m7, the second m8.
    stub.queueResponse (message ("m7"));
    stub.queueResponse (message ("m8"));
    auto manager = std::make_shared<qv_util::MarketingUpdateManager> (&global);
    manager->fetchLatest();
    ASSERT_EQ (manager->getLatestMessage().id, "m7");

    qv_gui::ButtonPopup popup;
    bq2::dialogs::styleMarketingPopup (popup);
    EXPECT_TRUE (popup.isCloseable());
    int done = 0;
    popup.onClose = [&done] { ++done; };
    // The message is fixed at this call, while m7 is the latest. The fetch below moves the manager
    // on to m8, yet Escape must mark m7, the one this popup was dressed for, and leave m8 unshown.
    bq2::dialogs::storeAnswerOnClose (popup, manager);
    manager->fetchLatest();
    ASSERT_EQ (manager->getLatestMessage().id, "m8") << "a newer message arrives meanwhile";
    show (popup);
    EXPECT_TRUE (pressEscape (popup));
    EXPECT_EQ (done, 1);
    EXPECT_TRUE (manager->hasMessageBeenShown ("m7"));
    EXPECT_FALSE (manager->hasMessageBeenShown ("m8"));
    EXPECT_TRUE (global.containsKey (qv_util::MarketingUpdateManager::timestampKey));
    qv_util::setWebApiBaseUrl ({});
    qv_util::MarketingUpdateManager::resetProcessStateForTesting();
}

TEST_F (Popups, consentIsRecordedByAllowAndWithdrawnByALaterDecline)
{
    qv_test::HttpStub stub;
    stub.setDefaultResponse ({ 503, "down" }); // nothing leaves: the spool keeps every event
    qv_instrumentation::setAnalyticsService ({ stub.getBaseUrl(), "0123456789abcdef0123456789abcdef" });
    qv_instrumentation::resetConsentState();
    const auto tracker = qv_instrumentation::MixpanelTracker::acquire();
    auto& spool = tracker->getClient().getSpool();
    const auto flag = qv_util::folders::getConsentFlagFile();
    // The quotes around the name make it match a whole quoted string, not part of a longer one.
    const auto spooled = [&spool] (const char* name) { return spool.toText().contains (juce::String ("\"") + name + "\""); };

    // Sent while no answer exists. It is looked for only after Allow, which shows that consent
    // does not bring back earlier events.
    qv_instrumentation::trackEvent ("before_answer", {});
    {
        CookiePopup popup;
        EXPECT_EQ (buttonTexts (popup), juce::StringArray ({ "Allow", "Decline" }));
        EXPECT_EQ (popup.getButtons()[0]->getWidth(), popup.getButtons()[1]->getWidth());
        show (popup);
        save ("consent.png");
        EXPECT_FALSE (pressEscape (popup));
        EXPECT_TRUE (popup.isVisible()) << "only an answer ends it";
        EXPECT_FALSE (popup.getCloseButton().isVisible());
        clickButton (popup, 0);
        EXPECT_FALSE (popup.isVisible());
    }
    EXPECT_TRUE (flag.existsAsFile());
    EXPECT_TRUE (qv_instrumentation::isEnabled());
    EXPECT_TRUE (ApplicationSettings::getInstance()->getBoolValue (SettingsKeys::cookieChoiceSelected, false));
    qv_instrumentation::trackEvent ("after_allow", {});
    EXPECT_FALSE (spooled ("before_answer"));
    // Events reach the spool some time after the call, so this polls for up to five seconds.
    EXPECT_TRUE (qv_test::waitFor ([&] { return spooled ("after_allow"); }, 5000));

    {
        // A second popup changes the answer already given; index 1 is Decline.
        CookiePopup popup;
        show (popup);
        clickButton (popup, 1);
    }
    EXPECT_FALSE (flag.exists()) << "a later Decline withdraws the consent";
    EXPECT_FALSE (qv_instrumentation::isEnabled());
    qv_instrumentation::trackEvent ("after_decline", {});
    // An absence cannot be waited for, so a short pause gives a wrongly accepted event time to
    // reach the spool.
    juce::Thread::sleep (50);
    EXPECT_FALSE (spooled ("after_decline"));

    qv_instrumentation::setAnalyticsService ({});
    qv_instrumentation::resetConsentState();
}

TEST_F (Popups, defaultPresetAnswersCallTheirCallbackAndAFailedReplaceKeepsThePopupOpen)
{
    DefaultPresetUpdatePopup popup;
    EXPECT_EQ (buttonTexts (popup), juce::StringArray ({ "Keep current", "Replace" }));
    EXPECT_TRUE (popup.isCloseable());
    int keeps = 0, replaces = 0, closes = 0;
    // Captured by reference below, so setting it to true makes the same callback succeed on the
    // next click.
    bool replaceWorks = false;
    popup.onClose = [&closes] { ++closes; };
    show (popup);
    save ("default_preset_update.png");
    clickButton (popup, 1);
    EXPECT_EQ (closes, 1) << "without callbacks a button only closes the popup";
    EXPECT_FALSE (popup.isVisible());

    popup.onKeep = [&keeps] { ++keeps; };
    // The returned bool decides whether the popup closes: false keeps it open and swaps in the
    // failure message.
    popup.onReplace = [&] { ++replaces; return replaceWorks; };
    show (popup);
    clickButton (popup, 1);
    EXPECT_TRUE (popup.isVisible()) << "a failed replacement is not an answer";
    EXPECT_EQ (popup.getMessage(), bq2::text::get (bq2::text::TextId::defaultPresetFailed));
    save ("default_preset_update_failed.png");
    replaceWorks = true;
    clickButton (popup, 1);
    EXPECT_FALSE (popup.isVisible());
    EXPECT_EQ (replaces, 2);
    EXPECT_EQ (keeps, 0);

    // Escape closes without either answer: keeps is still 0 afterwards, so the click on "Keep
    // current" brings it to 1, and replaces stays at 2 from the failed try and the retry.
    show (popup);
    EXPECT_TRUE (pressEscape (popup));
    show (popup);
    clickButton (popup, 0);
    EXPECT_EQ (keeps, 1);
    EXPECT_EQ (replaces, 2);
}

TEST_F (Popups, replacingTheDefaultPresetRecordsTheAnswerOnlyWhenItWorked)
{
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = 0;
    juce::PropertiesFile settings (home().getChildFile ("answers.settings"), options);
    // Only a path so far: the folder is created further down, so the first call finds no preset
    // and must leave the answer unrecorded.
    const auto presets = home().getChildFile ("Presets");
    const auto preset = presets.getChildFile ("Default.QV");
    juce::ValueTree factory ("Preset");

    EXPECT_FALSE (bq2::dialogs::replaceDefaultPresetAndRemember (preset, factory, settings)) << "no preset to replace";
    EXPECT_FALSE (settings.containsKey (SettingsKeys::defaultPresetUpdateAnsweredRevision));

    ASSERT_TRUE (presets.createDirectory());
    ASSERT_TRUE (preset.replaceWithText ("<Preset/>"));
    EXPECT_TRUE (bq2::dialogs::replaceDefaultPresetAndRemember (preset, factory, settings));
    // The replaced preset is kept beside the new one under this name.
    EXPECT_TRUE (presets.getChildFile ("Default (old).QV").existsAsFile());
    EXPECT_TRUE (settings.containsKey (SettingsKeys::defaultPresetUpdateAnsweredRevision));
}

TEST_F (Popups, exportRatesOfferTheOriginalAndPassItExactly)
{
    const struct
    {
        // A rate that matches a listed one after rounding joins that entry: 44099.6 becomes 44100,
        // so there are still 7 entries with index 2 selected. An unlisted rate is inserted in
        // ascending order as an eighth: 8000 lands at index 0, and 100000 at index 6 with one
        // higher rate after it.
        double original;
        int entries;
        int selected;
        const char* label;
    } cases[] = {
        { 44100.0, 7, 2, "44.1 kHz (original)" },
        { 44099.6, 7, 2, "44.1 kHz (original)" },
        { 8000.0, 8, 0, "8 kHz (original)" },
        { 100000.0, 8, 6, "100 kHz (original)" },
    };
    for (const auto& c : cases)
    {
        ExportSampleRatePopup popup (c.original);
        EXPECT_EQ (popup.getRates().size(), c.entries) << c.original;
        EXPECT_EQ (popup.getRateSelect().getSelectedIndex(), c.selected) << c.original;
        EXPECT_EQ (popup.getRateSelect().getSelectedText(), c.label) << c.original;
        // The label is rounded but the value is not: for 44099.6 the popup says 44.1 kHz and still
        // returns 44099.6.
        EXPECT_EQ (popup.getSelectedRate(), c.original) << "the exact rate, not the rounded one";
    }
    // Labels divide by 1000 and drop trailing zeros: 22050 gives 22.05 and 48000 gives 48.
    const struct
    {
        int rate;
        const char* label;
    } labels[] = { { 22050, "22.05 kHz" }, { 44100, "44.1 kHz" }, { 48000, "48 kHz" }, { 192000, "192 kHz" } };
    for (const auto& l : labels)
        EXPECT_EQ (ExportSampleRatePopup::makeRateLabel (l.rate, false), l.label);
}

TEST_F (Popups, exportPassesTheChosenRateAndCancelEscapeAndTheSlotDoNot)
{
    std::vector<double> exported;
    {
        ExportSampleRatePopup popup (44100.0);
        popup.onExport = [&exported] (double r) { exported.push_back (r); };
        show (popup);
        save ("export_sample_rate.png");
        // The drop-down fills the third button, which only reserves its place in the row.
        EXPECT_EQ (popup.getRateSelect().getBounds(), popup.getSlotButton().getLocalBounds());
        EXPECT_GE (popup.getSlotButton().getWidth(), 170);
        // Called directly because the drop-down covers this button and would take a real click.
        // Index 2 must neither export nor close.
        popup.onButtonClicked (2, false);
        EXPECT_TRUE (popup.isVisible()) << "the slot under the drop-down";
        // Index 2 is the original 44.1 kHz, so index 3 is the next rate up, the 48000 expected at
        // the end.
        popup.getRateSelect().setSelectedIndex (3);
        clickButton (popup, 1);
        EXPECT_FALSE (popup.isVisible());
    }
    // Three ways out without exporting: 0 is the Cancel button, 1 the close cross and 2 Escape.
    for (int way = 0; way < 3; ++way)
    {
        ExportSampleRatePopup popup (48000.0);
        popup.onExport = [&exported] (double r) { exported.push_back (r); };
        show (popup);
        if (way == 0)
            clickButton (popup, 0);
        else if (way == 1)
            window->click (popup.getCloseButton());
        else
            EXPECT_TRUE (pressEscape (popup));
        EXPECT_FALSE (popup.isVisible()) << way;
    }
    // The list is shared by all four popups, so a single entry shows that only the Export click
    // added a rate; a leak from the loop would add another 48000.
    EXPECT_THAT (exported, ElementsAre (48000.0));
}
