/*
 * Checks what a client sends, keeps in memory and leaves on disk under accepted, rejected and
 * postponed sending, with and without consent. All but the last two tests run without a worker, so
 * events move only when the test calls tick() and the outcome does not hang on timing. The last
 * two use a running worker and wait for it with a time limit. The spool file is read back as text
 * to see what a later run would find.
 */
#include "HttpStub.h"

#include <qv_instrumentation/qv_instrumentation.h>
#include <qv_instrumentation/transport/ScriptedTransport.h>
#include <qv_util/qv_util.h>
#include <support/TempHome.h>

#include <gtest/gtest.h>

using namespace qv_instrumentation;

namespace
{
/** A fresh home with consent given, and a client without a worker that the test drives
    step by step through a scripted transport. */
class ClientTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, so the paths used below are asked for once the temporary home
        // is in place.
        TempHomeTest::SetUp();
        // The consent state belongs to the process, so whatever an earlier test left in it is
        // cleared.
        resetConsentState();
        setConsentFlagFile (qv_util::folders::getConsentFlagFile());
        ASSERT_TRUE (grantConsent());
    }

    void TearDown() override
    {
        // The client goes first, since stopping it can still write the spool file, which needs the
        // home folder.
        client.reset();
        resetConsentState();
        TempHomeTest::TearDown();
    }

    ScriptedTransport& makeClient (SendResult defaultResult = SendResult::accepted, bool startWorker = false, int capacity = 512)
    {
        auto t = std::make_unique<ScriptedTransport> (defaultResult);
        // Taken before the pointer is moved away. The transport then belongs to the client, so the
        // reference must not be used after client.reset().
        auto& ref = *t;
        ClientConfig config;
        config.spoolFile = spoolFile();
        config.capacity = capacity;
        config.startWorker = startWorker;
        // The new client is made before an older one is destroyed, so a test that needs the older
        // one's file calls client.reset() beforehand.
        client = std::make_unique<Client> (std::move (t), config);
        return ref;
    }

    juce::File spoolFile() const { return getSpoolFolder().getChildFile ("events_Brisquel_test.jsonl"); }

    void trackNumbered (int count, const juce::String& prefix = "e")
    {
        for (int i = 0; i < count; ++i)
            client->track (prefix + juce::String (i), {});
    }

    std::unique_ptr<Client> client;
};

juce::StringArray namesIn (const juce::String& spoolText)
{
    juce::StringArray names;
    // A line that cannot be read is skipped, so it shows up as a missing name in the comparison.
    for (const auto& line : juce::StringArray::fromTokens (spoolText, "\r\n", {}))
        if (auto e = Event::fromJsonLine (line))
            names.add (e->name);
    return names;
}
} // namespace

TEST_F (ClientTest, eventsCarryTheSuperPropertiesAndTheCallersOverThem)
{
    auto& transport = makeClient();
    client->track ("session_start", { { "mode", juce::String ("Standalone") }, { "host", juce::String ("MyHost") } });
    client->tick();

    const auto sent = transport.getAcceptedEvents();
    // Stops the test here if nothing was sent, before sent[0] is read.
    ASSERT_EQ (sent.size(), 1u);
    const auto& p = sent[0].properties;
    EXPECT_EQ (std::get<juce::String> (p.at ("mode")), "Standalone");
    // "host" is a super property too, so this shows that the caller's value wins.
    EXPECT_EQ (std::get<juce::String> (p.at ("host")), "MyHost");
    EXPECT_EQ (std::get<juce::String> (p.at ("plugin_name")), "Brisquel");
    EXPECT_EQ (p.count ("events_dropped"), 0u);
    EXPECT_EQ (sent[0].insertId.length(), 32);
    EXPECT_NEAR ((double) sent[0].time, (double) juce::Time::currentTimeMillis(), 60000.0);
    EXPECT_EQ (transport.getLastDistinctId(), getDistinctId());
}

TEST_F (ClientTest, withoutConsentNothingReachesMemoryDiskOrNetwork)
{
    auto& transport = makeClient();
    // Withdrawn only after the client exists, so the test covers a client that was started with
    // consent.
    ASSERT_TRUE (revokeConsent());

    client->track ("gui_open", {});
    EXPECT_EQ (client->getSpool().getPendingCount(), 0);
    client->tick();
    client->tick();

    EXPECT_EQ (transport.getTrackCalls() + transport.getEngageCalls(), 0);
    EXPECT_FALSE (spoolFile().exists());
}

TEST_F (ClientTest, theProfileGoesOnceAndBatchesHoldAtMostTwenty)
{
    auto& transport = makeClient();
    // 25 events make one batch of 20 and one of 5, ending with "e24". Three ticks leave room to
    // show that neither the profile nor a batch is repeated.
    trackNumbered (25);

    client->tick();
    client->tick();
    client->tick();

    EXPECT_EQ (transport.getEngageCalls(), 1);
    EXPECT_TRUE (client->hasSentProfile());
    ASSERT_EQ (transport.getProfiles().size(), 1u);
    EXPECT_EQ (transport.getProfiles()[0].count ("cpu_cores"), 1u);

    const auto batches = transport.getBatches();
    ASSERT_EQ (batches.size(), 2u);
    EXPECT_EQ (batches[0].size(), 20u);
    EXPECT_EQ (batches[1].size(), 5u);
    EXPECT_EQ (batches[1].back().name, "e24");
    EXPECT_EQ (client->getStepCount(), 3);
    EXPECT_FALSE (spoolFile().exists());
}

TEST_F (ClientTest, retryKeepsTheBatchFirstAndDoublesTheWaitUpToItsBound)
{
    auto& transport = makeClient (SendResult::retryLater);
    trackNumbered (3);

    // The wait starts at 1000 ms and doubles with each failed tick.
    const int expectedDelays[] = { 2000, 4000, 8000 };
    for (auto expected : expectedDelays)
    {
        client->tick();
        EXPECT_EQ (client->getRetryDelayMs(), expected);
    }

    // The failed batch is back in the queue after each try: neither lost nor doubled.
    EXPECT_EQ (client->getSpool().getPendingCount(), 3);
    client->track ("late", {});
    client->tick();
    // The batch returned to the queue must stay ahead of the event tracked after it.
    EXPECT_EQ (namesIn (spoolFile().loadFileAsString()), juce::StringArray ({ "e0", "e1", "e2", "late" }));

    // After four failed ticks the wait is 16000 ms. Four doublings give 256000, the fifth would
    // give 512000 and is held at 300000, and the rest show that it stays there.
    for (int i = 0; i < 20; ++i)
        client->doubleRetryDelay();
    EXPECT_EQ (client->getRetryDelayMs(), 300000);

    transport.setDefaultResult (SendResult::accepted);
    // One accepted tick sends all four events, brings the wait back to its start and removes the
    // file.
    client->tick();
    EXPECT_EQ (client->getRetryDelayMs(), 1000);
    EXPECT_EQ (transport.getAcceptedEvents().size(), 4u);
    EXPECT_FALSE (spoolFile().exists());
}

TEST_F (ClientTest, aRejectedBatchIsDropped)
{
    auto& transport = makeClient (SendResult::rejected);
    trackNumbered (2);
    client->tick();

    EXPECT_EQ (transport.getTrackCalls(), 1);
    EXPECT_EQ (client->getSpool().getPendingCount(), 0);
    // Unlike retryLater, a rejection leaves the wait at its starting value.
    EXPECT_EQ (client->getRetryDelayMs(), 1000);
    // A second tick shows that the rejected events are not sent again.
    client->tick();
    EXPECT_EQ (transport.getTrackCalls(), 1);
}

TEST_F (ClientTest, aFullQueueReportsTheRunningCountOfDroppedEvents)
{
    auto& transport = makeClient (SendResult::retryLater);
    // Fills the queue exactly to the default capacity of makeClient(), so each of the next two
    // events pushes out the oldest one, "e0" and then "e1".
    trackNumbered (512);
    client->track ("one more", {});
    client->track ("and another", {});

    EXPECT_EQ (client->getSpool().getPendingCount(), 512);
    EXPECT_EQ (client->getSpool().getDroppedCount(), 2);

    transport.setDefaultResult (SendResult::accepted);
    // 512 events in batches of 20 take 26 ticks; the limit of 30 ends the loop even if the queue
    // never empties.
    for (int i = 0; i < 30 && client->getSpool().getPendingCount() > 0; ++i)
        client->tick();

    const auto sent = transport.getAcceptedEvents();
    ASSERT_EQ (sent.size(), 512u);
    EXPECT_EQ (sent.front().name, "e2");   // the two oldest went first
    // An event carries the count of the drops made before it was tracked.
    EXPECT_EQ (sent[sent.size() - 2].name, "one more");
    EXPECT_EQ (sent[sent.size() - 2].properties.count ("events_dropped"), 0u);
    // "one more" was tracked at a count of 0 and caused the first drop itself, so "and another" is
    // the first event to carry a count.
    EXPECT_EQ (std::get<double> (sent.back().properties.at ("events_dropped")), 1.0);

    // The queue is empty by now, yet the count is still 2: sending does not reset it.
    client->track ("later", {});
    client->tick();
    EXPECT_EQ (std::get<double> (transport.getAcceptedEvents().back().properties.at ("events_dropped")), 2.0);
}

TEST_F (ClientTest, withdrawingConsentDiscardsThePendingEventsAndTheFile)
{
    auto& transport = makeClient (SendResult::retryLater);
    trackNumbered (10);
    // The failed attempt leaves the events in the file, so there is something on disk to discard.
    client->tick();
    ASSERT_TRUE (spoolFile().existsAsFile());

    // Deleting the file directly bypasses revokeConsent(), so the flag in memory still says yes
    // until the tick reads the state again.
    ASSERT_TRUE (qv_util::folders::getConsentFlagFile().deleteFile());   // the user withdrew it elsewhere
    client->tick();

    // Both counts are added, so a batch left in flight would show as well.
    EXPECT_EQ (client->getSpool().getPendingCount() + client->getSpool().getInFlightCount(), 0);
    EXPECT_FALSE (spoolFile().exists());

    transport.setDefaultResult (SendResult::accepted);
    client->track ("after", {});
    client->tick();
    // The one call is the failed attempt from before the withdrawal; nothing was sent since,
    // although the transport would now accept it.
    EXPECT_EQ (transport.getTrackCalls(), 1);
    EXPECT_TRUE (transport.getAcceptedEvents().empty());
}

TEST_F (ClientTest, eventsOfAnEarlierRunWaitForConsentAndAreNeverThrownAwayWithoutIt)
{
    {
        auto& transport = makeClient (SendResult::retryLater);
        trackNumbered (4, "old");
        client->tick();
        // Confirms that sending was tried and postponed, so the four events are still unsent when
        // the client ends.
        ASSERT_EQ (transport.getTrackCalls(), 1);
        client.reset();   // the program ends while the service is away
    }
    ASSERT_TRUE (spoolFile().existsAsFile());

    // No client exists at this point, so only the flag file goes and the spool file stays.
    ASSERT_TRUE (revokeConsent());
    {
        auto& transport = makeClient();
        // Without a worker the test loads the file itself; the result is the number of events
        // read.
        EXPECT_EQ (client->getSpool().restore(), 4);
        client->tick();
        client->tick();
        EXPECT_EQ (transport.getTrackCalls(), 0);
        client.reset();
    }
    // The client that ran without consent has come and gone, and the earlier events are still in
    // the file.
    EXPECT_EQ (namesIn (spoolFile().loadFileAsString()).size(), 4);

    ASSERT_TRUE (grantConsent());
    auto& transport = makeClient();
    client->getSpool().restore();
    client->tick();
    EXPECT_EQ (transport.getAcceptedEvents().size(), 4u);
    EXPECT_FALSE (spoolFile().exists());
}

TEST_F (ClientTest, theWorkerRestoresSendsAndWritesWhatIsLeftWhenItStops)
{
    {
        // A separate spool on the same path plays the part of the earlier run and is gone before
        // the client starts.
        Spool earlier (spoolFile(), 512);
        earlier.enqueue (Event::create ("from last run", {}));
        ASSERT_TRUE (earlier.persist());
    }

    auto& transport = makeClient (SendResult::accepted, true);
    client->track ("now", {});
    ASSERT_TRUE (client->waitForTicks (3, 10000));

    juce::StringArray names;
    for (const auto& e : transport.getAcceptedEvents())
        names.add (e.name);
    // Only presence is checked, so the test does not depend on which of the two is sent first.
    EXPECT_TRUE (names.contains ("from last run"));
    EXPECT_TRUE (names.contains ("now"));

    // Switched before the event is tracked; otherwise the worker could send it at once and nothing
    // would be left to write.
    transport.setDefaultResult (SendResult::retryLater);
    client->track ("unsent", {});
    ASSERT_TRUE (client->waitForTicks (1, 10000));
    client.reset();
    // The two accepted events must not reappear in the file.
    EXPECT_EQ (namesIn (spoolFile().loadFileAsString()), juce::StringArray ({ "unsent" }));
}

TEST_F (ClientTest, shutdownDoesNotWaitForADeadNetworkAndKeepsTheEvents)
{
    qv_test::HttpStub stub;
    stub.queueResponse ({ 200, "1" });               // the profile
    stub.setDefaultResponse ({ 200, "1", 60000 });   // then a service that never answers in time

    ClientConfig config;
    config.spoolFile = spoolFile();
    // The real transport talks to the local stub here. The test never calls tick(), so it relies
    // on the worker that the default configuration starts.
    client = std::make_unique<Client> (std::make_unique<MixpanelTransport> (AnalyticsService { stub.getBaseUrl(), "0123456789abcdef0123456789abcdef" }),
                                       config);
    client->track ("stuck", {});
    // Waiting for the second request makes sure that the batch is under way when the client is
    // stopped.
    ASSERT_TRUE (stub.waitForRequests (2, 10000));   // the profile, then the batch

    client.reset();   // cancels the request instead of killing the worker mid-request
    // The interrupted batch counts as unsent and is written back for the next run.
    EXPECT_EQ (namesIn (spoolFile().loadFileAsString()), juce::StringArray ({ "stuck" }));
}
