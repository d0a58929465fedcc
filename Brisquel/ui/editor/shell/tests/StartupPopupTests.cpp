/*
 * Checks which popups come up after the editor opens, in what order, how soon, and what their
 * answers store. Each case prepares the consent setting, the preset file and the two managers,
 * then opens an editor whose ProductDialogs run on a clock the test moves by hand. The loop in the
 * test answers each popup so that the next can come, and compares the kinds seen with the expected
 * list. Settings, preset file, dialog factory and marketing state outlive a case, so they are put
 * back.
 */
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/processor/instance/InstanceController.h>
#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/settings/SettingsKeys.h>
#include <Brisquel/ui/dialogs/popups/CookiePopup.h>
#include <Brisquel/ui/dialogs/popups/DefaultPresetUpdatePopup.h>
#include <Brisquel/ui/editor/shell/AudioProcessorEditor.h>
#include <Brisquel/ui/editor/shell/ProductDialogs.h>

#include <qv_gui/popups/ProductPopups.h>
#include <qv_instrumentation/tests/HttpStub.h>
#include <qv_util/files/ProductFolders.h>
#include <qv_util/web/MarketingUpdateManager.h>
#include <qv_util/web/WebApiSettings.h>

#include <gtest/gtest.h>
#include <support/GuiTestWindow.h>

using bq2::editor::EditorDialogs;
using bq2::editor::ProductDialogs;

namespace
{
/** An update manager that has found a newer version and records the answer it is given. */
struct UpdateFound : qv_util::ProductUpdateManager
{
    UpdateFound() : ProductUpdateManager (nullptr, "2.0.0", "brisquel") {}
    bool shouldShowPopup() override { return true; }
    void setDontShowAgain() override { ++dontShowAgain; }
    void storeLatestUpdateTimestamp() override { ++timestamps; }
    // Counters rather than flags, so that an answer stored twice is noticed.
    int dontShowAgain = 0, timestamps = 0;
};

// An unexpected popup gets the name "other", so it fails the comparison of the lists instead of
// being passed over.
std::string kindOf (const qv_gui::ButtonPopup* popup)
{
    if (popup == nullptr)
        return "none";
    if (dynamic_cast<const CookiePopup*> (popup) != nullptr)
        return "consent";
    if (dynamic_cast<const DefaultPresetUpdatePopup*> (popup) != nullptr)
        return "default preset update";
    if (dynamic_cast<const qv_gui::ProductUpdatePopup*> (popup) != nullptr)
        return "product update";
    if (dynamic_cast<const qv_gui::MarketingMessagePopup*> (popup) != nullptr)
        return "marketing";
    return "other";
}

// Counts among the editor's direct children, independently of what the popup queue itself says is
// showing.
int visiblePopups (juce::Component& editor)
{
    int count = 0;
    for (auto* child : editor.getChildren())
        if (dynamic_cast<qv_gui::ButtonPopup*> (child) != nullptr && child->isVisible())
            ++count;
    return count;
}

/** Lets the queue's timer run until a popup is on screen or a little time has passed. */
qv_gui::ButtonPopup* waitForPopup (ProductDialogs& dialogs)
{
    // Waits at most 40 x 5 = 200 ms. A null result means that nothing came in that time.
    for (int i = 0; i < 40 && dialogs.getVisiblePopup() == nullptr; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return dialogs.getVisiblePopup();
}
} // namespace

TEST (StartupPopups, comeOneAtATimeByPriorityAndNotBeforeTheirDelay)
{
    auto settings = ApplicationSettings::getInstance();
    ASSERT_NE (settings, nullptr);
    const auto defaultPreset = qv_util::folders::getPresetsFolder().getChildFile ("Default.QV");
    juce::PropertiesFile::Options options;
    // A negative value turns off the timed saving of the JUCE properties file.
    options.millisecondsBeforeSaving = -1;
    // Declared before the properties file that uses it, so it is removed only after that one has
    // been closed.
    const juce::TemporaryFile globalFile (".settings");
    juce::PropertiesFile global (globalFile.getFile(), options);

    struct Case
    {
        const char* name;
        bool consentAnswered, presetOutdated, updateFound;
        const char* marketingId; // nullptr: no marketing manager
        std::vector<std::string> expected;
    };
    // The expected lists are in order of priority. The preset popup needs an existing outdated
    // file, so a fresh installation does not get it, and the release message is fetched but must
    // not be shown.
    const Case cases[] = {
        { "everything to say", false, true, true, "m1", { "consent", "default preset update", "product update", "marketing" } },
        { "a fresh installation with an update", false, false, true, nullptr, { "consent", "product update" } },
        { "the release message", true, false, false, "BQ_RELEASE_01", {} },
        { "no managers", true, true, false, nullptr, { "default preset update" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settings->setValue (SettingsKeys::cookieChoiceSelected, c.consentAnswered);
        // Removes what the previous case may have written, since the mere presence of the file
        // matters.
        defaultPreset.deleteFile();
        if (c.presetOutdated)
        {
            defaultPreset.getParentDirectory().createDirectory();
            ASSERT_TRUE (defaultPreset.replaceWithText ("<PRESET/>"));
        }

        AudioProcessor processor { HostWrapper::standalone };
        auto instance = processor.getInstanceController();
        // Kept here as well as in the instance, so that the counters can be read after the popups
        // are done.
        const auto update = c.updateFound ? std::make_shared<UpdateFound>() : nullptr;
        instance->productUpdateManager = update;
        instance->marketingManager = nullptr;
        std::unique_ptr<qv_test::HttpStub> stub;
        if (c.marketingId != nullptr)
        {
            stub = std::make_unique<qv_test::HttpStub>();
            // The manager has state that lasts for the whole process, and an earlier case must not
            // affect what this one may show.
            qv_util::MarketingUpdateManager::resetProcessStateForTesting();
            qv_util::setWebApiBaseUrl (stub->getBaseUrl());
            stub->queueResponse ({ 200, juce::String (R"({"id":")") + c.marketingId
                                            + R"(","heading":"News","text":"Something new.","buttons":[{"label":"Read","link":"https://quorvane.invalid/n","highlighted":true}]})" });
            auto manager = std::make_shared<qv_util::MarketingUpdateManager> (&global);
            // The message is read below without any wait, so it has to be there when this call
            // returns.
            manager->fetchLatest();
            qv_util::setWebApiBaseUrl ({});
            ASSERT_EQ (manager->getLatestMessage().id, c.marketingId);
            instance->marketingManager = manager;
        }

        // Both the factory and the dialogs refer to this variable. It is declared before the
        // editor and so outlives it.
        juce::int64 now = 1000000;
        EditorDialogs::setFactory ([&now] (AudioProcessorEditor& e) { return std::make_unique<ProductDialogs> (e, [&now] { return now; }); });
        AudioProcessorEditor editor (instance);
        qv_test::GuiTestWindow window (editor, 1280, 780);
        auto& dialogs = dynamic_cast<ProductDialogs&> (*editor.getDialogs());

        // One step short of the delay of 5000; the single step added further down reaches it
        // exactly.
        now += 4999;
        dialogs.getPopups().poke();
        EXPECT_EQ (kindOf (waitForPopup (dialogs)), "none") << "nothing before the delay";

        now += 1;
        std::vector<std::string> shown;
        juce::StringArray opened;
        // The limit of 6 lies above the longest expected list, so a popup that kept coming back
        // would fail the comparison and not hang the test.
        for (auto* popup = waitForPopup (dialogs); popup != nullptr && shown.size() < 6; popup = waitForPopup (dialogs))
        {
            shown.push_back (kindOf (popup));
            EXPECT_EQ (visiblePopups (editor), 1) << "one at a time, while " << shown.back() << " is open";
            if (auto* offer = dynamic_cast<qv_gui::ProductUpdatePopup*> (popup))
            {
                // "Later" with "Don't show again" ticked.
                offer->openLink = [&opened] (const juce::URL& link)
                {
                    opened.add (link.toString (true));
                    return true;
                };
                ASSERT_NE (offer->onButtonClicked, nullptr);
                offer->onButtonClicked (0, true);
                EXPECT_FALSE (offer->isVisible());
            }
            else
            {
                // The next popup is held back until this one is closed.
                popup->dismiss();
            }
        }
        EXPECT_EQ (shown, c.expected);
        if (update != nullptr)
        {
            EXPECT_EQ (update->dontShowAgain, 1);
            EXPECT_EQ (update->timestamps, 1) << "the answer is stored once, not again when the popup closes";
            EXPECT_TRUE (opened.isEmpty()) << "Later opens nothing";
        }
        EXPECT_FALSE (dialogs.getPopups().isShowing());

        // The factory refers to the clock of this case, which ends with the loop body, so it must
        // not stay registered.
        EditorDialogs::setFactory (nullptr);
        qv_util::MarketingUpdateManager::resetProcessStateForTesting();
    }
    defaultPreset.deleteFile();
    settings->setValue (SettingsKeys::cookieChoiceSelected, false);
}
