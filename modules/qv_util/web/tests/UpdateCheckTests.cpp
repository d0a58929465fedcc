/*
 * Tests the product and marketing update managers against a local HTTP stub and a real settings
 * file in a temporary home. Each test sets the age of the stored timestamps, gives the stub an
 * answer, builds a manager and waits for its check, then looks at the request count and at what
 * the manager offers. The managers keep state for the whole process, so cases that stand for a new
 * start of the program must reset it before they build a manager.
 */
#include <qv_util/web/MarketingUpdateManager.h>
#include <qv_util/web/ProductUpdateManager.h>
#include <qv_util/web/WebApiSettings.h>
#include <qv_instrumentation/tests/HttpStub.h>
#include <support/TempHome.h>

#include <gtest/gtest.h>

using qv_test::HttpStub;
using qv_test::StubResponse;
using qv_util::MarketingUpdateManager;
using qv_util::ProductUpdateManager;

namespace
{
constexpr juce::int64 dayMs = 86400000;

// Both arguments are pasted into the JSON unescaped, so they must not hold quotes or backslashes.
// The variants are the same for every answer: one with an https address, one with an ftp address
// and one with no address at all.
juce::String latestVersionAnswer (const juce::String& version, const juce::String& link)
{
    return R"({"latest_version":")" + version + R"(","win_download_url":")" + link
           + R"(","variants":{"lite":{"win_download_url":"https://example.invalid/lite"},"bad":{"win_download_url":"ftp://example.invalid/x"},"empty":{}}})";
}

// The buttons are pasted in as raw JSON, which lets a test send something other than an array.
juce::String marketingAnswer (const juce::String& id, const juce::String& buttons)
{
    return R"({"id":")" + id + R"(","heading":"Hello","text":"News","buttons":)" + buttons + "}";
}

/** A settings file in a fresh home, the web API pointed at a local stub, and the
    once-per-process state of both managers forgotten. */
class UpdateChecks : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The resets come before any manager is built, since an earlier test in this process may
        // have used up the single check.
        ProductUpdateManager::resetProcessStateForTesting();
        MarketingUpdateManager::resetProcessStateForTesting();
        qv_util::setWebApiBaseUrl (stub.getBaseUrl() + "/prod");

        juce::PropertiesFile::Options options;
        // With 0 the file object saves on every change instead of starting a timer.
        options.millisecondsBeforeSaving = 0;
        settings = std::make_unique<juce::PropertiesFile> (home().getChildFile ("settings.xml"), options);
    }

    void TearDown() override
    {
        // The base address belongs to the process and would otherwise still point at this test's
        // stub after the stub is gone.
        qv_util::setWebApiBaseUrl ({});
        // PropertiesFile saves unsaved changes when it is destroyed, so it has to go while the
        // temporary home still exists.
        settings.reset();
        TempHomeTest::TearDown();
    }

    // Stores the moment that lies ageMs before now, so a test can act as if days had passed
    // without touching the clock.
    void storeAge (const char* key, juce::int64 ageMs)
    {
        settings->setValue (key, juce::var (juce::Time::currentTimeMillis() - ageMs));
    }

    // Returns once the check has ended, so callers can count requests right away. The wait also
    // succeeds when no check was due, as on a first run.
    std::unique_ptr<ProductUpdateManager> makeProductManager()
    {
        auto m = std::make_unique<ProductUpdateManager> (settings.get(), "2.0.15", "Brisquel2");
        EXPECT_TRUE (m->waitForCheck (20000));
        return m;
    }

    std::unique_ptr<MarketingUpdateManager> makeMarketingManager()
    {
        auto m = std::make_unique<MarketingUpdateManager> (settings.get());
        EXPECT_TRUE (m->waitForCheck (20000));
        return m;
    }

    // The stub is built anew for each test, so its request count starts at 0, and it is declared
    // first so that it outlives the settings.
    HttpStub stub;
    std::unique_ptr<juce::PropertiesFile> settings;
};
} // namespace

// With no stored timestamp the waiting time starts now: both managers write their first stamp and
// send nothing.
TEST_F (UpdateChecks, firstRunWritesTheTimestampsAndAsksNothing)
{
    const auto product = makeProductManager();
    const auto marketing = makeMarketingManager();

    EXPECT_EQ (stub.getRequestCount(), 0);
    EXPECT_TRUE (settings->containsKey (ProductUpdateManager::timestampKey));
    EXPECT_TRUE (settings->containsKey (MarketingUpdateManager::firstOpenKey));
    EXPECT_FALSE (product->shouldShowPopup());
    EXPECT_FALSE (marketing->shouldShowPopup());
}

TEST_F (UpdateChecks, productCheckWaitsAWeekAndAsksOncePerProcess)
{
    struct Case { const char* name; juce::int64 ageMs; int requests; };
    // The middle case lies one second past the limit of seven days, the first a whole day short of
    // it.
    const Case cases[] = {
        { "six days", 6 * dayMs, 0 },
        { "seven days", 7 * dayMs + 1000, 1 },
        { "a month", 30 * dayMs, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case stands for a new process; without the reset the request of "seven days" would
        // use up the one "a month" expects.
        ProductUpdateManager::resetProcessStateForTesting();
        const auto before = stub.getRequestCount();
        // Queued even when no request is expected. All cases queue the same answer, so one left
        // over cannot change the result of the next.
        stub.queueResponse ({ 200, latestVersionAnswer ("2.0.16", "https://example.invalid/get") });
        storeAge (ProductUpdateManager::timestampKey, c.ageMs);

        const auto first = makeProductManager();
        const auto second = makeProductManager();   // a second instance in the same process
        // Both managers together make at most one request, so the count is taken as a difference
        // after the second one is done.
        EXPECT_EQ (stub.getRequestCount() - before, c.requests);
        EXPECT_EQ (first->shouldShowPopup(), c.requests == 1);
        EXPECT_FALSE (second->shouldShowPopup());
    }

    const auto requests = stub.getRequests();
    ASSERT_FALSE (requests.empty());
    // The path joins the /prod of the base address, the product name given to the manager and the
    // source of the request.
    EXPECT_EQ (requests.front().path, "/prod/latest-version/Brisquel2?source=product-popup");
}

// Every case is old enough to be checked, so only the answer decides. The installed version is
// 2.0.15: 2.0.16 and 2.1 are newer, while 2.0.9 is older although it would sort higher as text.
TEST_F (UpdateChecks, productPopupNeedsANewerVersionAndASecureDownloadAddress)
{
    struct Case { const char* name; StubResponse answer; bool popup; };
    const Case cases[] = {
        { "same version", { 200, latestVersionAnswer ("2.0.15", "https://example.invalid/get") }, false },
        { "newer build", { 200, latestVersionAnswer ("2.0.16", "https://example.invalid/get") }, true },
        { "newer minor", { 200, latestVersionAnswer ("2.1", "https://example.invalid/get") }, true },
        { "older", { 200, latestVersionAnswer ("2.0.9", "https://example.invalid/get") }, false },
        { "no download address", { 200, latestVersionAnswer ("2.1", "") }, false },
        { "insecure download address", { 200, latestVersionAnswer ("2.1", "http://example.invalid/get") }, false },
        { "status 404 with a good body", { 404, latestVersionAnswer ("2.1", "https://example.invalid/get") }, false },
        { "not json", { 200, "2.1" }, false },
        { "no answer", { 200, {}, 0, true }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProductUpdateManager::resetProcessStateForTesting();
        // Eight days is past the week, so a missing popup cannot be put down to the waiting time.
        storeAge (ProductUpdateManager::timestampKey, 8 * dayMs);
        stub.queueResponse (c.answer);

        const auto manager = makeProductManager();
        EXPECT_EQ (manager->shouldShowPopup(), c.popup);

        if (c.popup)
        {
            EXPECT_EQ (manager->getDownloadUrl().toString (true), "https://example.invalid/get");
            const auto variants = manager->getVariantDownloadUrls();
            ASSERT_EQ (variants.size(), 1u);   // the ftp and the empty variant are left out
            EXPECT_EQ (variants.begin()->first, "lite");
        }
    }
}

// Two separate ways to switch the requests off, each tried while both managers are otherwise due:
// 8 days for the product check and 20 days for the messages.
TEST_F (UpdateChecks, dontShowAgainAndAnEmptyAddressStopEveryRequest)
{
    storeAge (ProductUpdateManager::timestampKey, 8 * dayMs);
    storeAge (MarketingUpdateManager::firstOpenKey, 20 * dayMs);

    qv_util::setWebApiBaseUrl ({});
    makeProductManager();
    makeMarketingManager();
    EXPECT_EQ (stub.getRequestCount(), 0);

    qv_util::setWebApiBaseUrl (stub.getBaseUrl() + "/prod");
    // Starts afresh with a working address, so that the count of 0 below can only come from the
    // stored key and not from a check already used up above.
    ProductUpdateManager::resetProcessStateForTesting();
    MarketingUpdateManager::resetProcessStateForTesting();
    // The key is declared by the product manager, yet it silences the marketing manager too.
    settings->setValue (ProductUpdateManager::dontShowKey, "no");   // any value counts
    makeProductManager();
    makeMarketingManager();
    EXPECT_EQ (stub.getRequestCount(), 0);
}

// Two limits apply together: the first start must be two weeks back, and the last popup, if there
// was one, three days back. At 30 days the first limit is met, so a popup 2 days ago gives no
// request and one 4 days ago gives one.
TEST_F (UpdateChecks, marketingWaitsTwoWeeksThenThreeDaysBetweenPopups)
{
    struct Case { const char* name; juce::int64 firstOpenAge; juce::int64 lastPopupAge; int requests; };
    // A last popup age of -1 means that no popup was ever stored.
    const Case cases[] = {
        { "first week", 7 * dayMs, -1, 0 },
        { "after two weeks, never shown", 15 * dayMs, -1, 1 },
        { "two days after a popup", 30 * dayMs, 2 * dayMs, 0 },
        { "four days after a popup", 30 * dayMs, 4 * dayMs, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MarketingUpdateManager::resetProcessStateForTesting();
        // Clears the stamp of the case before, so that -1 really means "never shown".
        settings->removeValue (MarketingUpdateManager::timestampKey);
        storeAge (MarketingUpdateManager::firstOpenKey, c.firstOpenAge);
        if (c.lastPopupAge >= 0)
            storeAge (MarketingUpdateManager::timestampKey, c.lastPopupAge);

        const auto before = stub.getRequestCount();
        stub.setDefaultResponse ({ 200, marketingAnswer ("m1", R"([{"label":"Go","link":"https://example.invalid","highlighted":1}])") });
        const auto first = makeMarketingManager();
        const auto second = makeMarketingManager();
        EXPECT_EQ (stub.getRequestCount() - before, c.requests);
    }
}

// One faulty button, or none at all, withholds the whole message. A link may be missing, but the
// label must hold text and the highlighted field must be present.
TEST_F (UpdateChecks, marketingAnswerIsCheckedButtonByButton)
{
    struct Case { const char* name; juce::String buttons; bool offered; };
    const Case cases[] = {
        { "complete", R"([{"label":"Go","link":"https://example.invalid/a","highlighted":true}])", true },
        { "no link", R"([{"label":"Later","highlighted":0}])", true },
        { "no highlighted", R"([{"label":"Go","link":"https://example.invalid/a"}])", false },
        { "empty label", R"([{"label":"","highlighted":0}])", false },
        { "no buttons", "[]", false },
        { "buttons not an array", R"({"label":"Go"})", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MarketingUpdateManager::resetProcessStateForTesting();
        storeAge (MarketingUpdateManager::firstOpenKey, 20 * dayMs);
        // Each case has an id of its own, so no message can be taken for one met in an earlier
        // case.
        stub.queueResponse ({ 200, marketingAnswer ("m-" + juce::String (c.name), c.buttons) });

        const auto manager = makeMarketingManager();
        EXPECT_EQ (manager->shouldShowPopup(), c.offered);
    }
}

// Follows one message from its fetch to a later start of the program. Two managers share a single
// request, the first to ask gets the message, and the stored id keeps it from being offered again.
TEST_F (UpdateChecks, aMessageIsOfferedToOneCallerAndShownOncePerMachine)
{
    storeAge (MarketingUpdateManager::firstOpenKey, 20 * dayMs);
    // The raw string needs the delimiter j because the script link contains a bracket followed by
    // a quote, which would end a plain one. The numbers 2 and 0 stand in for true and false in the
    // highlighted field.
    stub.setDefaultResponse ({ 200, marketingAnswer ("spring", R"j([{"label":"Go","link":"https://example.invalid/a","highlighted":2},{"label":"No","link":"javascript:x()","highlighted":0}])j") });

    const auto first = makeMarketingManager();
    const auto second = makeMarketingManager();
    EXPECT_EQ (stub.getRequestCount(), 1);

    // The order matters: the first call takes the offer, so the second manager gets false although
    // it lives in the same process.
    EXPECT_TRUE (first->shouldShowPopup());
    EXPECT_FALSE (second->shouldShowPopup());

    const auto message = first->getLatestMessage();
    EXPECT_EQ (message.id, "spring");
    // The button with the script link stays in the message; only its link is emptied.
    ASSERT_EQ (message.buttons.size(), 2u);
    EXPECT_TRUE (message.buttons[0].highlighted);
    EXPECT_EQ (message.buttons[0].link.toString (true), "https://example.invalid/a");
    EXPECT_FALSE (message.buttons[1].highlighted);
    EXPECT_TRUE (message.buttons[1].link.isEmpty());   // never offered to the browser

    first->storeShownMessageId ("spring");
    first->storeLatestUpdateTimestamp();
    EXPECT_TRUE (first->hasMessageBeenShown ("spring"));
    // Ids are compared with regard to case.
    EXPECT_FALSE (first->hasMessageBeenShown ("SPRING"));

    // A later process, after the three days: the same message is fetched but not offered.
    MarketingUpdateManager::resetProcessStateForTesting();
    // Replaces the stamp written a moment ago with one four days old; otherwise the three days
    // between popups would stop the request, and the stored id would not be tested.
    storeAge (MarketingUpdateManager::timestampKey, 4 * dayMs);
    const auto later = makeMarketingManager();
    EXPECT_EQ (stub.getRequestCount(), 2);
    EXPECT_FALSE (later->shouldShowPopup());
}

// A fetched message is shared by the managers that are alive and goes away with the last of them.
// The second manager gets no settings file and must find nothing left over.
TEST_F (UpdateChecks, theLastManagerDropsTheUnshownMessage)
{
    storeAge (MarketingUpdateManager::firstOpenKey, 20 * dayMs);
    stub.setDefaultResponse ({ 200, marketingAnswer ("m", R"([{"label":"Go","highlighted":1}])") });

    makeMarketingManager();   // made and destroyed before anyone asked
    EXPECT_TRUE (MarketingUpdateManager (nullptr).getLatestMessage().id.isEmpty());
}

// The stub holds its answer back for 30 seconds, so a constructor or destructor that waited for it
// would stall the test.
TEST_F (UpdateChecks, creatingAManagerNeverWaitsForTheNetwork)
{
    storeAge (ProductUpdateManager::timestampKey, 8 * dayMs);
    stub.setDefaultResponse ({ 200, latestVersionAnswer ("2.1", "https://example.invalid/get"), 30000 });

    auto manager = std::make_unique<ProductUpdateManager> (settings.get(), "2.0.15", "Brisquel2");
    EXPECT_TRUE (manager->hasStartedCheck());
    // A timeout of 0 only asks whether the check has ended.
    EXPECT_FALSE (manager->waitForCheck (0));   // the answer is still held back by the server
    EXPECT_FALSE (manager->shouldShowPopup());

    // Makes sure the request has reached the server, so that the destruction below meets a request
    // that is really under way.
    ASSERT_TRUE (stub.waitForRequests (1, 10000));
    manager.reset();   // cancels the request rather than waiting 30 s
}

// The managers write the settings beside their caller: what lands on the disk is what the
// framework's own save writes for the same values, and a new reader of the file finds them.
TEST_F (UpdateChecks, theSettingsWrittenBesideTheCallerAreTheFrameworksFile)
{
    // A value that is itself XML is stored by PropertiesFile as a child element instead of an
    // attribute, so the comparison covers both forms.
    settings->setValue ("other", "<kept a=\"1\"/>");
    auto product = makeProductManager();
    auto marketing = makeMarketingManager();
    marketing->storeShownMessageId ("spring");
    // The ampersand and the quotes have to be escaped in the file and come back unchanged.
    marketing->storeShownMessageId ("summer & \"autumn\"");
    product->setDontShowAgain();
    marketing->storeLatestUpdateTimestamp();
    // The writes are made on other threads, so both managers must be done before the file is read.
    product->waitUntilSettingsWritten();
    marketing->waitUntilSettingsWritten();

    const auto written = home().getChildFile ("settings.xml");
    const auto expected = home().getChildFile ("expected.xml");
    {
        juce::PropertiesFile framework (expected, {});
        // Copies the values held in memory into a second file object, whose own save then gives
        // the text to compare with.
        framework.addAllPropertiesFrom (*settings);
        ASSERT_TRUE (framework.save());
    }
    EXPECT_EQ (written.loadFileAsString(), expected.loadFileAsString());

    // Equal bytes show only that both ways of saving agree; reading the file back shows that each
    // value survives it.
    const juce::PropertiesFile reader (written, {});
    for (const auto* key : { ProductUpdateManager::timestampKey, ProductUpdateManager::dontShowKey, MarketingUpdateManager::firstOpenKey,
                             MarketingUpdateManager::timestampKey, MarketingUpdateManager::shownListKey, "other" })
        EXPECT_EQ (reader.getValue (key), settings->getValue (key)) << key;
    EXPECT_TRUE (marketing->hasMessageBeenShown ("summer & \"autumn\""));
}
