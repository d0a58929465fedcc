/*
 * Runs the tracker from end to end: events go in through trackEvent or the error log, pass through
 * the shared client and its spool, and arrive as HTTP requests at a local stub. The fixture grants
 * consent and points the service at the stub before a test acquires a tracker. Sending happens in
 * the background, so tests poll the stub's recorded requests instead of expecting an immediate
 * result. A tracker's lifetime matters throughout: events count only while one is held.
 */
#include "HttpStub.h"

#include <qv_instrumentation/qv_instrumentation.h>
#include <qv_util/qv_util.h>
#include <support/TempHome.h>

#include <gtest/gtest.h>

using namespace qv_instrumentation;
using qv_test::HttpStub;

namespace
{
/** Consent on and the analytics service at a local stub, as the product would set it up. */
class Tracker : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the consent flag's path is looked up afterwards. The
        // service must be set before a tracker is acquired, since a client reads it at creation.
        TempHomeTest::SetUp();
        stub.setDefaultResponse ({ 200, "1" });
        setAnalyticsService ({ stub.getBaseUrl(), "0123456789abcdef0123456789abcdef" });
        resetConsentState();
        setConsentFlagFile (qv_util::folders::getConsentFlagFile());
        ASSERT_TRUE (grantConsent());
    }

    void TearDown() override
    {
        setAnalyticsService ({});
        resetConsentState();
        TempHomeTest::TearDown();
    }

    /** The events the stub received on "/track", as JSON objects, waiting up to 10 s for `name`. */
    juce::Array<juce::var> waitForEvent (const juce::String& name)
    {
        // 1000 rounds of 10 ms make the 10 s. On a timeout the events received so far are
        // returned, so the caller's own expectation fails instead of the test hanging.
        for (int attempt = 0; attempt < 1000; ++attempt)
        {
            const auto events = trackedEvents();
            for (const auto& e : events)
                if (e["event"].toString() == name)
                    return events;
            juce::Thread::sleep (10);
        }
        return trackedEvents();
    }

    juce::Array<juce::var> trackedEvents() const
    {
        juce::Array<juce::var> events;
        for (const auto& r : stub.getRequests())
        {
            const auto parsed = juce::JSON::parse (r.body);
            // The path has to be checked too, because the body of "/engage" is also a JSON array.
            if (const auto* batch = parsed.getArray(); batch != nullptr && r.path == "/track")
                events.addArray (*batch);
        }
        return events;
    }

    static juce::var find (const juce::Array<juce::var>& events, const juce::String& name)
    {
        for (const auto& e : events)
            if (e["event"].toString() == name)
                return e;
        // An absent event gives a void var, whose isObject() is false; the tests use that to prove
        // absence.
        return {};
    }

    HttpStub stub;
};
} // namespace

TEST_F (Tracker, acquireSharesOneTrackerAndOneClient)
{
    const auto a = MixpanelTracker::acquire();
    const auto b = MixpanelTracker::acquire();
    EXPECT_EQ (a, b);
    EXPECT_EQ (&a->getClient(), &b->getClient());
}

TEST_F (Tracker, eventsTravelWithStringPropertiesAndTheSuperProperties)
{
    const auto tracker = MixpanelTracker::acquire();

    juce::StringPairArray properties (false);
    properties.set ("duration_sec", "12.5");
    properties.set ("mode", "ARA");
    trackEvent ("session_end", properties);

    const auto e = find (waitForEvent ("session_end"), "session_end");
    ASSERT_TRUE (e.isObject());
    const auto p = e["properties"];
    // The value must stay text: "12.5" may not turn into a JSON number on the way.
    EXPECT_TRUE (p["duration_sec"].isString());
    EXPECT_EQ (p["duration_sec"].toString(), "12.5");
    EXPECT_EQ (p["mode"].toString(), "ARA");
    EXPECT_EQ (p["plugin_version"].toString(), "2.0.15");
    EXPECT_EQ (p["distinct_id"].toString(), getDistinctId());
    EXPECT_EQ (p["token"].toString(), "0123456789abcdef0123456789abcdef");

    bool engaged = false;
    // There is no further wait here, so the profile request must have reached the stub by the time
    // the event was seen.
    for (const auto& r : stub.getRequests())
        engaged = engaged || r.path == "/engage";
    EXPECT_TRUE (engaged);
}

TEST_F (Tracker, eventsWithoutALivingTrackerAreDropped)
{
    trackEvent ("before", {});
    {
        const auto tracker = MixpanelTracker::acquire();
        trackEvent ("during", {});
        waitForEvent ("during");
    }
    trackEvent ("after", {});

    const auto tracker = MixpanelTracker::acquire();   // a fresh client; sends nothing on its own
    // The marker makes absence testable without a fixed delay: had "before" or "after" been
    // queued, they would be older than the marker and sent no later than it.
    trackEvent ("marker", {});
    const auto events = waitForEvent ("marker");

    EXPECT_TRUE (find (events, "during").isObject());
    EXPECT_FALSE (find (events, "before").isObject());
    EXPECT_FALSE (find (events, "after").isObject());
}

TEST_F (Tracker, loggedErrorsAreReportedWithoutTheUsersPaths)
{
    {
        const auto tracker = MixpanelTracker::acquire();
        qv_util::logError ("TrackerTest::run - could not read \"/home/someone/My Takes/take 1.wav\" because of reasons");

        const auto e = find (waitForEvent ("pl_error_reported"), "pl_error_reported");
        ASSERT_TRUE (e.isObject());
        EXPECT_EQ (e["properties"]["level"].toString(), "error");
        // The whole quoted path is replaced, spaces included, while the quotes and the words
        // around it stay.
        EXPECT_EQ (e["properties"]["message"].toString(), "TrackerTest::run - could not read \"<path>\" because of reasons");
    }

    // With the last tracker gone the logger's hook is removed again.
    const auto before = stub.getRequestCount();
    // The text differs from the first error, so silence cannot be explained by the message being a
    // repeat.
    qv_util::logError ("TrackerTest::run - a second, different error");
    juce::Thread::sleep (50);
    EXPECT_EQ (stub.getRequestCount(), before);
}

TEST_F (Tracker, unsentEventsSurviveTheEndOfTheClientAndGoWithTheNextOne)
{
    // 503 is a temporary failure, so the event must stay in the spool rather than be dropped.
    stub.setDefaultResponse ({ 503, "down" });
    {
        const auto tracker = MixpanelTracker::acquire();
        trackEvent ("kept", {});
        ASSERT_TRUE (stub.waitForRequests (2, 10000));
    }

    const auto spoolFile = getDefaultSpoolFile();
    ASSERT_TRUE (spoolFile.existsAsFile());
    EXPECT_TRUE (spoolFile.loadFileAsString().contains ("\"kept\""));

    // Counts every attempt, refused ones included, because the stub records requests whatever it
    // answers.
    const auto sendsOfKept = [this] {
        int sent = 0;
        for (const auto& e : trackedEvents())
            sent += e["event"].toString() == "kept" ? 1 : 0;
        return sent;
    };
    // The first client may have tried twice: when its first step already took the event, the
    // wake-up that tracking it gave ends the retry wait after that step. All were refused.
    const auto refused = sendsOfKept();
    EXPECT_GE (refused, 1);

    // The answer has to change before the second client exists, or its first send could be refused
    // as well.
    stub.setDefaultResponse ({ 200, "1" });
    const auto tracker = MixpanelTracker::acquire();
    ASSERT_TRUE (tracker->getClient().waitForTicks (2, 10000));   // restored, then sent

    // Only the difference belongs to the second client: with 2 refused attempts before, the total
    // must now be 3.
    EXPECT_EQ (sendsOfKept() - refused, 1);   // accepted from the second client, once
    EXPECT_FALSE (spoolFile.exists());
}
