/*
 * Tests sending at two levels. The pure functions that judge answers and build request bodies are
 * checked with tables and parsed JSON, without a network. MixpanelTransport is then run against a
 * local HTTP stub, which plays back queued answers and records requests, to show how an answer
 * becomes accepted, rejected or retryLater. The last tests cover missing configuration, an
 * unreachable address and cancelling from another thread.
 */
#include "HttpStub.h"

#include <qv_instrumentation/qv_instrumentation.h>

#include <gtest/gtest.h>
#include <thread>

using namespace qv_instrumentation;
using qv_test::HttpStub;
using qv_test::StubResponse;

namespace
{
const juce::String testToken ("0123456789abcdef0123456789abcdef");

std::vector<Event> makeBatch (int n)
{
    std::vector<Event> batch;
    for (int i = 0; i < n; ++i)
        batch.push_back (Event::create ("e" + juce::String (i), { { "i", (double) i } }));
    return batch;
}
} // namespace

TEST (Transport, acceptedResponses)
{
    struct Case { const char* response; bool accepted; };
    // Surrounding white space is ignored and a status of "1" as text counts like the number. "10"
    // and "[1]" fail because a plain answer must be exactly "1".
    const Case cases[] = {
        { "1", true },  { " 1 \n", true },           { "0", false },              { "", false },
        { R"({"status":1})", true },                 { R"({"status":"1","error":null})", true },
        { R"({"status":0,"error":"bad"})", false },  { R"({"error":"x"})", false }, { "{not json", false },
        { "[1]", false },                            { "10", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.response);
        EXPECT_EQ (isAcceptedResponse (c.response), c.accepted);
    }
}

TEST (Transport, responseClasses)
{
    struct Case { int status; const char* response; bool connected; SendResult result; };
    // The status outranks the body: 400 and 204 are rejected although the body says "1". Only a
    // missing connection, 429 and the 5xx codes keep the events.
    const Case cases[] = {
        { 0, "", false, SendResult::retryLater },       { 429, "", true, SendResult::retryLater },
        { 500, "x", true, SendResult::retryLater },     { 503, "", true, SendResult::retryLater },
        { 200, "1", true, SendResult::accepted },       { 200, "0", true, SendResult::rejected },
        { 400, "1", true, SendResult::rejected },       { 401, "", true, SendResult::rejected },
        { 413, "", true, SendResult::rejected },        { 204, "1", true, SendResult::rejected },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.status) + " " + c.response);
        // The count of 3 only appears in log messages and has no influence on the result.
        EXPECT_EQ (classifyResponse (c.status, c.response, c.connected, 3), c.result);
    }
}

TEST (Transport, reservedKeysAreRenamed)
{
    const Properties in { { "operating_system", juce::String ("Linux") }, { "os_version", juce::String ("12") },
                          { "insert_id", juce::String ("x") }, { "cpu_cores", 8.0 } };
    // Only the three listed names change; cpu_cores passes through with its number type intact.
    const Properties expected { { "$os", juce::String ("Linux") }, { "$os_version", juce::String ("12") },
                                { "$insert_id", juce::String ("x") }, { "cpu_cores", 8.0 } };
    EXPECT_EQ (renameReservedKeys (in), expected);
}

TEST (Transport, trackBodyPutsTheServiceMembersOverTheEventsProperties)
{
    Event e;
    e.name = "gui_open";
    e.time = 1700000000123;
    e.insertId = "feedfeedfeedfeedfeedfeedfeedfeed";
    // The event brings its own token, distinct_id and time, so the checks below can tell whether
    // the service's values really replace them.
    e.properties = { { "token", juce::String ("fake") }, { "distinct_id", juce::String ("fake") }, { "time", 1.0 },
                     { "a", true }, { "operating_system", juce::String ("Linux") } };

    const auto body = juce::JSON::parse (buildTrackBody ({ e, e }, "install-1", testToken));
    ASSERT_TRUE (body.isArray());
    ASSERT_EQ (body.size(), 2);

    const auto props = body[0]["properties"];
    EXPECT_EQ (body[0]["event"].toString(), "gui_open");
    EXPECT_EQ (props["token"].toString(), testToken);
    EXPECT_EQ (props["distinct_id"].toString(), "install-1");
    // 1700000000123 does not fit into 32 bits, so the time must survive the JSON round trip as a
    // 64-bit integer.
    EXPECT_EQ (static_cast<juce::int64> (props["time"]), 1700000000123);
    EXPECT_TRUE (props["time"].isInt64());
    EXPECT_EQ (props["$insert_id"].toString(), e.insertId);
    EXPECT_EQ (props["$os"].toString(), "Linux");
    EXPECT_TRUE (static_cast<bool> (props["a"]));

    const auto engage = juce::JSON::parse (buildEngageBody ("install-1", { { "operating_system", juce::String ("Linux") } }, testToken));
    // A profile update is also sent as an array, here with a single element.
    ASSERT_EQ (engage.size(), 1);
    EXPECT_EQ (engage[0]["$token"].toString(), testToken);
    EXPECT_EQ (engage[0]["$distinct_id"].toString(), "install-1");
    EXPECT_EQ (engage[0]["$set"]["$os"].toString(), "Linux");
}

TEST (Transport, eachAnswerOfTheServiceDecidesTheBatch)
{
    struct Case { const char* name; StubResponse response; SendResult result; };
    // A hang-up must be reported as not connected, since a plain 200 could never give retryLater.
    // The huge answer of 300000 bytes exceeds the transport's limit of 65536 and is rejected
    // without its content being judged.
    const Case cases[] = {
        { "1", { 200, "1" }, SendResult::accepted },
        { "status object 1", { 200, R"({"status":1})" }, SendResult::accepted },
        { "0", { 200, "0" }, SendResult::rejected },
        { "status object 0", { 200, R"({"status":0,"error":"x"})" }, SendResult::rejected },
        { "broken json", { 200, "{oops" }, SendResult::rejected },
        { "503", { 503, "busy" }, SendResult::retryLater },
        { "429", { 429, "" }, SendResult::retryLater },
        { "400", { 400, "bad" }, SendResult::rejected },
        { "hang-up", { 200, {}, 0, true }, SendResult::retryLater },
        { "huge", { 200, juce::String::repeatedString ("1", 300000) }, SendResult::rejected },
    };

    HttpStub stub;
    MixpanelTransport transport ({ stub.getBaseUrl(), testToken });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // One answer is queued per call, so each case is paired with exactly one request.
        stub.queueResponse (c.response);
        EXPECT_EQ (transport.track (makeBatch (3), "install-1"), c.result);
    }

    const auto requests = stub.getRequests();
    // Equal counts show that the transport does not repeat a request by itself, not even after
    // retryLater; repeating is left to the caller.
    ASSERT_EQ (requests.size(), std::size (cases));
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].path, "/track");
    EXPECT_TRUE (requests[0].headers["Content-Type"].startsWith ("application/json"));
    EXPECT_EQ (requests[0].headers["Accept"], "text/plain");
    // All three events travel in one request body.
    EXPECT_EQ (juce::JSON::parse (requests[0].body).size(), 3);

    stub.queueResponse ({ 200, "1" });
    EXPECT_EQ (transport.engage ("install-1", buildDeviceProperties()), SendResult::accepted);
    EXPECT_EQ (stub.getRequests().back().path, "/engage");
}

TEST (Transport, nothingIsSentWithoutAServiceOrWithoutEvents)
{
    HttpStub stub;

    MixpanelTransport configured ({ stub.getBaseUrl(), testToken });
    // An empty batch counts as accepted, because there is nothing left to send or keep.
    EXPECT_EQ (configured.track ({}, "id"), SendResult::accepted);

    MixpanelTransport noToken ({ stub.getBaseUrl(), {} });
    // Either missing half of the configuration, token or address, is enough to reject before any
    // connection is made.
    EXPECT_EQ (noToken.track (makeBatch (1), "id"), SendResult::rejected);

    MixpanelTransport noAddress ({ {}, testToken });
    EXPECT_EQ (noAddress.engage ("id", {}), SendResult::rejected);

    EXPECT_EQ (stub.getRequestCount(), 0);

    MixpanelTransport offline ({ HttpStub::getUnusedLocalUrl(), testToken });
    // The service is configured but nobody answers, so unlike the cases above the events are worth
    // keeping.
    EXPECT_EQ (offline.track (makeBatch (1), "id"), SendResult::retryLater);
}

TEST (Transport, aHangingRequestCanBeCancelledAndIsKeptForRetry)
{
    HttpStub stub;
    // The stub holds its answer back for 20000 ms, far longer than a cancelled request should need
    // to end.
    stub.setDefaultResponse ({ 200, "1", 20000 });
    MixpanelTransport transport ({ stub.getBaseUrl(), testToken });

    // Starts at a value the test does not expect, so that the final check can pass only if track
    // returned retryLater.
    SendResult result = SendResult::accepted;
    std::thread sender ([&] { result = transport.track (makeBatch (2), "id"); });
    // Cancelling only after the stub has the request makes sure that a running request is
    // interrupted, not one about to start.
    ASSERT_TRUE (stub.waitForRequests (1, 10000));
    transport.cancelRunningRequest();
    // After the join, result can be read here without a data race.
    sender.join();

    EXPECT_EQ (result, SendResult::retryLater);
}
