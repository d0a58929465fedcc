// The update and marketing popups of the standalone program when the maker's web API answers
// as a real one does: after the window has opened. The web API is a stub on the loopback
// address that answers a second after each request; the program's settings say that both
// checks are due.
#include <Brisquel/processor/instance/InstanceController.h>
#include <Brisquel/ui/editor/shell/ProductDialogs.h>

#include <qv_gui/popups/ProductPopups.h>
#include <qv_instrumentation/tests/HttpStub.h>
#include <qv_util/properties/GlobalProperties.h>
#include <qv_util/web/MarketingUpdateManager.h>
#include <qv_util/web/ProductUpdateManager.h>
#include <qv_util/web/WebApiSettings.h>

#include <support/TestEnvironment.h>
#include <support/TimingFactor.h>

#include "StandaloneProgramTest.h"

namespace
{
struct WebAnswers
{
    const char* name;
    const char* latestVersion;
    std::vector<std::string> expected;
};

void PrintTo (const WebAnswers& answers, std::ostream* out)
{
    *out << answers.name;
}

constexpr int answerDelayMs = 1000;
constexpr juce::int64 dayMs = 86400000;

std::string kindOf (const qv_gui::ButtonPopup* popup)
{
    if (popup == nullptr)
        return "none";
    if (dynamic_cast<const qv_gui::ProductUpdatePopup*> (popup) != nullptr)
        return "product update";
    if (dynamic_cast<const qv_gui::MarketingMessagePopup*> (popup) != nullptr)
        return "marketing";
    return "other";
}
} // namespace

class StartupPopupsFromTheWeb : public StandaloneProgramTest,
                                public ::testing::WithParamInterface<WebAnswers>
{
protected:
    void beforeProgramStarts() override
    {
        // A program that has run for weeks: the last version check a week and a day ago, the
        // first marketing attempt fifteen days ago, no message shown yet.
        const auto now = juce::Time::currentTimeMillis();
        ApplicationSettings::getInstance()->setValue (qv_util::ProductUpdateManager::timestampKey, juce::var (now - 8 * dayMs));
        qv_util::GlobalProperties().setValue (qv_util::MarketingUpdateManager::firstOpenKey, juce::var (now - 15 * dayMs));
        // Every test is a fresh start of the program.
        qv_util::ProductUpdateManager::resetProcessStateForTesting();
        qv_util::MarketingUpdateManager::resetProcessStateForTesting();

        stub.respondTo ("/prod/latest-version/",
                        { 200,
                          juce::String (R"({"latest_version":")") + GetParam().latestVersion
                              + R"(","win_download_url":"https://quorvane.invalid/download"})",
                          answerDelayMs });
        stub.respondTo ("/prod/marketing", { 200,
                                             R"({"id":"autumn","heading":"Autumn news","text":"Something new for your voice.",)"
                                             R"("buttons":[{"label":"Read","link":"https://quorvane.invalid/news","highlighted":true}]})",
                                             answerDelayMs });
        qv_util::setWebApiBaseUrl (stub.getBaseUrl() + "/prod");
        startedAtMs = juce::Time::getMillisecondCounter();
    }

    void TearDown() override
    {
        StandaloneProgramTest::TearDown();
        qv_util::setWebApiBaseUrl ({});
    }

    bq2::editor::ProductDialogs& dialogs() { return dynamic_cast<bq2::editor::ProductDialogs&> (*editor->getDialogs()); }

    /** The next popup on screen, or null once the limit has passed. */
    qv_gui::ButtonPopup* waitForPopup (int limitMs)
    {
        qv_test::waitFor ([this] { return dialogs().getVisiblePopup() != nullptr; }, limitMs);
        return dialogs().getVisiblePopup();
    }

    qv_test::HttpStub stub;
    juce::uint32 startedAtMs = 0;
};

TEST_P (StartupPopupsFromTheWeb, eachPopupComesFiveSecondsAfterTheWindowOpenedOneAfterTheOther)
{
    const auto& answers = GetParam();
    ASSERT_TRUE (stub.waitForRequests (2, qv_test::scaledTimeoutMs (5000))) << "the program asked the web API";
    runFor (answerDelayMs);
    EXPECT_EQ (kindOf (dialogs().getVisiblePopup()), "none") << "nothing before its delay";

    std::vector<std::string> shown;
    const auto screenshots = qv_test::getScreenshotFolder ("bq_standalone_shell_tests");
    for (auto* popup = waitForPopup (15000); popup != nullptr && shown.size() < 4; popup = waitForPopup (3000))
    {
        shown.push_back (kindOf (popup));
        if (shown.size() == 1)
            EXPECT_GE (juce::Time::getMillisecondCounter() - startedAtMs, 5000u) << "the first popup waits for its delay";
        runFor (300);
        window->snapshot (screenshots.getChildFile (juce::String (answers.name).replaceCharacter (' ', '_') + "_"
                                                    + juce::String ((int) shown.size()) + ".png"));
        if (auto* offer = dynamic_cast<qv_gui::ProductUpdatePopup*> (popup))
        {
            ASSERT_FALSE (offer->getButtons().empty());
            window->click (*offer->getButtons().front()); // "Later"
        }
        else
        {
            window->click (popup->getCloseButton());
        }
        runFor (50);
        EXPECT_FALSE (popup->isVisible()) << shown.back() << " closed";
    }
    EXPECT_EQ (shown, answers.expected);
}

INSTANTIATE_TEST_SUITE_P (Answers, StartupPopupsFromTheWeb,
                          ::testing::Values (WebAnswers { "a newer version and a message", "2.0.16", { "product update", "marketing" } },
                                             WebAnswers { "a message only", "2.0.15", { "marketing" } }),
                          [] (const auto& info) { return info.index == 0 ? std::string ("newerVersionAndMessage") : std::string ("messageOnly"); });
