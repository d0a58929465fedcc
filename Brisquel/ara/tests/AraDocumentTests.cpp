/*
 * Checks which session events the analytics client sends when an ARA document opens and closes,
 * with and without consent. The fixture points the process-wide analytics settings at a local HTTP
 * stub before each test and resets them afterwards. Each test holds the tracker while a document
 * lives and dies inside an inner scope, then reads what the stub received.
 */
#include "AraInProcessFixture.h"

#include <qv_instrumentation/qv_instrumentation.h>
#include <qv_instrumentation/tests/HttpStub.h>
#include <qv_util/qv_util.h>
#include <support/TempHome.h>

using namespace bq_ara_test;

namespace
{
/** The analytics service at a local stub, in a home of its own. */
class AraDocumentAnalytics : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        stub.setDefaultResponse ({ 200, "1" });
        qv_instrumentation::setAnalyticsService ({ stub.getBaseUrl(), "0123456789abcdef0123456789abcdef" });
        qv_instrumentation::resetConsentState();
        // Asked for only after the base class's SetUp, so the path is looked up with the temporary
        // home in place.
        qv_instrumentation::setConsentFlagFile (qv_util::folders::getConsentFlagFile());
    }

    void TearDown() override
    {
        qv_instrumentation::setAnalyticsService ({});
        qv_instrumentation::resetConsentState();
        TempHomeTest::TearDown();
    }

    /** The session events that reached the service, waiting until `count` have or 3 s pass. */
    juce::Array<juce::var> sessionEvents (int count)
    {
        juce::Array<juce::var> events;
        // 300 passes of 10 ms make the 3 s. On a timeout the result is shorter than `count`, so
        // callers check its size before indexing.
        for (int attempt = 0; attempt < 300 && events.size() < count; ++attempt)
        {
            juce::Thread::sleep (10);
            // Each pass recounts from nothing, so an event seen in an earlier pass is not added
            // twice.
            events.clear();
            for (const auto& r : stub.getRequests())
            {
                const auto parsed = juce::JSON::parse (r.body);
                if (const auto* batch = parsed.getArray(); batch != nullptr && r.path == "/track")
                    for (const auto& e : *batch)
                        if (e["event"].toString().startsWith ("session_"))
                            events.add (e);
            }
        }
        return events;
    }

    qv_test::HttpStub stub;
};
} // namespace

TEST_F (AraDocumentAnalytics, anOpenedAndClosedDocumentIsOneAraSessionWithItsDuration)
{
    ASSERT_TRUE (qv_instrumentation::grantConsent());
    {
        // The tracker outlives the document, as the process's other users keep it.
        const auto tracker = qv_instrumentation::MixpanelTracker::acquire();
        const auto opened = juce::Time::getMillisecondCounterHiRes();
        double lifetimeSeconds = 0.0;
        {
            InProcessDocument doc;
            ASSERT_NE (doc.controller(), nullptr);
            juce::Thread::sleep (300);
        }
        // Taken before the polling below, whose waits would loosen the upper bound. If opening and
        // closing add 70 ms to the 300 ms sleep, the reported duration must lie between 0.3 and
        // 0.37 s.
        lifetimeSeconds = (juce::Time::getMillisecondCounterHiRes() - opened) / 1000.0;

        const auto events = sessionEvents (2);
        ASSERT_EQ (events.size(), 2);
        EXPECT_EQ (events[0]["event"].toString(), "session_start");
        EXPECT_EQ (events[0]["properties"]["mode"].toString(), "ARA");
        EXPECT_EQ (events[1]["event"].toString(), "session_end");
        const auto duration = events[1]["properties"]["duration_sec"].toString().getDoubleValue();
        EXPECT_GE (duration, 0.3);
        EXPECT_LE (duration, lifetimeSeconds);
    }
}

TEST_F (AraDocumentAnalytics, withoutConsentNoEventLeavesTheProcess)
{
    {
        const auto tracker = qv_instrumentation::MixpanelTracker::acquire();
        {
            InProcessDocument doc;
            ASSERT_NE (doc.controller(), nullptr);
        }
        tracker->getClient().waitForTicks (2, 3000);
    }
    // With nothing arriving, this polls for the full 3 s, so a late event would still fail the
    // test.
    EXPECT_TRUE (sessionEvents (1).isEmpty());
}
