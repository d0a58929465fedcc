/*
 * Runs the update popup, the marketing popup, the link opener and the floating input field, and
 * checks what they leave behind. For the popups, a test queues a canned web answer, builds a
 * manager that reads it, hands the manager to a popup and clicks its buttons or calls its
 * handlers. The results show up in two places the fixture owns: the settings file and the list of
 * links that would have been opened. The settings and the stub's answer have to be ready before a
 * manager is built.
 */
#include <qv_gui/qv_gui.h>
#include <qv_instrumentation/tests/HttpStub.h>
#include <qv_util/web/WebApiSettings.h>

#include <support/GuiTestWindow.h>
#include <support/TempHome.h>
#include <support/TestEnvironment.h>

#include <gtest/gtest.h>

namespace
{
using qv_util::MarketingUpdateManager;
using qv_util::ProductUpdateManager;

// One day in milliseconds, 24 * 60 * 60 * 1000, kept in 64 bits because 25 of them already pass
// the largest 32-bit int.
constexpr juce::int64 dayMs = 86400000;

/** The web API pointed at a local stub and a settings file in a fresh home, so the managers
    find what the stub answers; links that the popups would open are recorded instead. */
class ProductPopups : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Both managers keep state for the whole process, so what an earlier test left there has
        // to go before a new manager is built.
        ProductUpdateManager::resetProcessStateForTesting();
        MarketingUpdateManager::resetProcessStateForTesting();
        qv_util::setWebApiBaseUrl (stub.getBaseUrl());
        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = 0;
        settings = std::make_unique<juce::PropertiesFile> (home().getChildFile ("settings.xml"), options);
        screen.setSize (800, 600);
    }

    void TearDown() override
    {
        qv_util::setWebApiBaseUrl ({});
        // JUCE's destructor saves pending changes, so the file object goes before the base class
        // takes down the home it lives in.
        settings.reset();
        TempHomeTest::TearDown();
    }

    // Stores a timestamp eight days old and queues version 9.0.0 against the running 2.0.15, then
    // builds the manager and waits up to 20 seconds for its check. No call here starts the check
    // by hand, so both must be in place before construction. The manager is given a raw settings
    // pointer and must be gone before TearDown resets it.
    std::shared_ptr<ProductUpdateManager> updateManagerOffering (const juce::String& link)
    {
        settings->setValue (ProductUpdateManager::timestampKey, juce::var (juce::Time::currentTimeMillis() - 8 * dayMs));
        // The pieces join to one JSON object; the link goes in unescaped, so it must not hold
        // quotes or backslashes.
        stub.queueResponse ({ 200, R"({"latest_version":"9.0.0","win_download_url":")" + link + R"("})" });
        auto manager = std::make_shared<ProductUpdateManager> (settings.get(), "2.0.15", "Brisquel2");
        EXPECT_TRUE (manager->waitForCheck (20000));
        return manager;
    }

    // Works like the update helper, with a first opening 20 days back. The buttons are pasted in
    // as raw JSON, so the argument has to be a complete array, if only "[]".
    std::shared_ptr<MarketingUpdateManager> marketingManagerWith (const juce::String& buttons)
    {
        settings->setValue (MarketingUpdateManager::firstOpenKey, juce::var (juce::Time::currentTimeMillis() - 20 * dayMs));
        stub.queueResponse ({ 200, R"({"id":"m7","heading":"Spring news","text":"Something new.","buttons":)" + buttons + "}" });
        auto manager = std::make_shared<MarketingUpdateManager> (settings.get());
        EXPECT_TRUE (manager->waitForCheck (20000));
        return manager;
    }

    // Serves either popup type through its openLink member. The callback notes the address with
    // its query part and returns true as if a browser had opened it; it captures the fixture, so
    // the popup must not outlive the test.
    template <typename Popup>
    void record (Popup& popup)
    {
        popup.openLink = [this] (const juce::URL& link)
        {
            opened.push_back (link.toString (true));
            return true;
        };
    }

    qv_test::HttpStub stub;
    std::unique_ptr<juce::PropertiesFile> settings;
    juce::Component screen;
    std::vector<juce::String> opened;
};

TEST_F (ProductPopups, updatePopupOffersLaterAndDownloadAndRecordsTheAnswer)
{
    struct Case
    {
        const char* name;
        int button;
        bool dontShowAgain;
        bool opens;
    };
    const Case cases[] = { { "Later with the toggle on", 0, true, false },
                           { "Download", 1, false, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProductUpdateManager::resetProcessStateForTesting();
        // The first case stores "don't show again", which would otherwise carry over into the
        // second.
        settings->removeValue (ProductUpdateManager::dontShowKey);
        opened.clear();
        auto manager = updateManagerOffering ("https://quorvane.invalid/get");
        ASSERT_TRUE (manager->shouldShowPopup());
        // Removed after the popup was found to be due, so that finding the key again below proves
        // the click wrote it.
        settings->removeValue (ProductUpdateManager::timestampKey);

        qv_gui::ProductUpdatePopup popup (manager);
        record (popup);
        EXPECT_EQ (popup.getHeading(), "Do you want to update?");
        ASSERT_EQ (popup.getButtons().size(), 2u);
        EXPECT_EQ (popup.getButtons()[0]->getButtonText(), "Later");
        EXPECT_EQ (popup.getButtons()[1]->getButtonText(), "Download");
        popup.showOn (&screen);
        qv_test::GuiTestWindow window (screen, 800, 600);

        if (c.dontShowAgain)
            window.click (popup.getShowAgainToggle());
        window.click (*popup.getButtons()[(size_t) c.button]);

        EXPECT_FALSE (popup.isVisible());
        EXPECT_EQ (settings->getBoolValue (ProductUpdateManager::dontShowKey, false), c.dontShowAgain);
        EXPECT_TRUE (settings->containsKey (ProductUpdateManager::timestampKey));
        EXPECT_EQ (opened, c.opens ? std::vector<juce::String> { "https://quorvane.invalid/get" } : std::vector<juce::String> {});
    }
}

TEST_F (ProductPopups, withoutAManagerOrADownloadAddressNothingIsOpened)
{
    qv_gui::ProductUpdatePopup orphan (nullptr);
    record (orphan);
    orphan.showOn (&screen);
    orphan.onButtonClicked (1, true);
    EXPECT_TRUE (orphan.isVisible()) << "without a manager clicks are ignored";

    auto manager = updateManagerOffering ("http://quorvane.invalid/get");   // refused by the manager
    qv_gui::ProductUpdatePopup popup (manager);
    record (popup);
    popup.showOn (&screen);
    popup.onButtonClicked (1, false);
    EXPECT_FALSE (popup.isVisible()) << "it still closes and stores its answer";
    EXPECT_TRUE (opened.empty());
}

TEST_F (ProductPopups, marketingPopupShowsTheMessageButtonsAndOpensTheChosenLink)
{
    auto manager = marketingManagerWith (
        R"([{"label":"Not now","link":"https://quorvane.invalid/no","highlighted":0},{"label":"Read more","link":"https://quorvane.invalid/news","highlighted":1}])");
    qv_gui::MarketingMessagePopup popup (manager);
    record (popup);
    EXPECT_EQ (popup.getHeading(), "Spring news");
    EXPECT_EQ (popup.getMessage(), "Something new.");
    EXPECT_FALSE (popup.getShowAgainToggle().isVisible());
    ASSERT_EQ (popup.getButtons().size(), 2u);
    auto* first = dynamic_cast<qv_gui::PopupButton*> (popup.getButtons()[0].get());
    auto* second = dynamic_cast<qv_gui::PopupButton*> (popup.getButtons()[1].get());
    ASSERT_TRUE (first != nullptr && second != nullptr);
    // The kind runs against the flag in the JSON: highlighted 0 gives kind 1 and highlighted 1
    // gives kind 0.
    EXPECT_EQ (first->getKind(), 1);
    EXPECT_EQ (second->getKind(), 0);

    popup.showOn (&screen);
    qv_test::GuiTestWindow window (screen, 800, 600);
    EXPECT_LT (first->getX(), second->getX());
    window.click (*second);

    EXPECT_EQ (opened, std::vector<juce::String> { "https://quorvane.invalid/news" });
    EXPECT_FALSE (popup.isVisible());
    EXPECT_TRUE (manager->hasMessageBeenShown ("m7"));
    EXPECT_TRUE (settings->containsKey (MarketingUpdateManager::timestampKey));
}

TEST_F (ProductPopups, aMessageWithoutButtonsCanStillBeClosedByItsOwner)
{
    auto manager = marketingManagerWith ("[]");
    qv_gui::MarketingMessagePopup popup (manager);
    EXPECT_TRUE (popup.getButtons().empty());
    popup.setCloseable (true);
    popup.showOn (&screen);
    EXPECT_TRUE (popup.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (popup.isVisible());
}

TEST (NetworkLinks, onlyHttpsAddressesReachTheOpener)
{
    struct Case
    {
        const char* link;
        bool opened;
    };
    const Case cases[] = { { "https://quorvane.invalid/a?b=c", true },  { "http://quorvane.invalid/", false },
                           { "file:///etc/passwd", false },             { "javascript:alert(1)", false },
                           { "https://", false },                       { "", false },
                           { "HTTPS://QUORVANE.INVALID/", true },       { "xdg-open; rm -rf ~", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.link);
        int calls = 0;
        // The opener returns true whenever it runs, so a false result can only come from the check
        // in front of it.
        const bool result = qv_gui::openNetworkLink (juce::URL (c.link), [&calls] (const juce::URL&) { return ++calls > 0; });
        EXPECT_EQ (result, c.opened);
        EXPECT_EQ (calls, c.opened ? 1 : 0);
    }
}

TEST (InputFieldPopup, floatsAboveTheTargetOrBelowAtTheTopAndHidesBeforeCallingBack)
{
    juce::Component top, low, high;
    top.addAndMakeVisible (low);
    top.addAndMakeVisible (high);
    low.setBounds (100, 300, 200, 40);
    high.setBounds (100, 0, 200, 20);
    qv_test::GuiTestWindow window (top, 600, 500);

    std::vector<std::string> calls;
    auto makeField = [&calls] (juce::Component& target)
    {
        auto field = std::make_unique<qv_gui::InputFieldPopup> (
            "12.5", target, [&calls] { calls.push_back ("return"); }, [&calls] { calls.push_back ("escape"); }, 80, 24,
            std::make_unique<juce::TextEditor>());
        field->onHide = [&calls] { calls.push_back ("hide"); };
        return field;
    };

    auto field = makeField (low);
    field->show();
    EXPECT_EQ (field->getParentComponent(), top.getTopLevelComponent());
    // The target's centre is (200, 320). A centred 80 by 24 field would start at (160, 308), and
    // moving it up by its own height gives y 284.
    EXPECT_EQ (field->getBounds(), juce::Rectangle<int> (160, 308 - 24, 80, 24)) << "just above the centre";
    EXPECT_TRUE (field->isShown());
    EXPECT_TRUE (field->getEditor().hasKeyboardFocus (true) || window.focus (field->getEditor()));
    EXPECT_EQ (field->getText(), "12.5");

    field->getEditor().setText ("7");
    EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (qv_test::waitFor ([&calls] { return ! calls.empty(); }, 3000));
    // The field hides first and calls back second, and its text can still be read afterwards.
    EXPECT_EQ (calls, (std::vector<std::string> { "hide", "return" }));
    EXPECT_FALSE (field->isShown());
    EXPECT_EQ (field->getParentComponent(), nullptr);
    EXPECT_EQ (field->getText(), "7");

    auto atTop = makeField (high);
    atTop->show();
    // The centre is at y 10, so a centred field starts at -2; one height up would be -26, off the
    // top, and one height down gives 22.
    EXPECT_EQ (atTop->getY(), -2 + 24) << "no room above: below the centre";

    calls.clear();
    low.setBounds (100, 200, 200, 40);   // the target moves while nothing is shown: nothing happens
    EXPECT_TRUE (calls.empty());
    atTop.reset();
    EXPECT_EQ (calls, (std::vector<std::string> { "hide" })) << "destroying a visible field hides it";
}
} // namespace
