/*
 * Checks crash reporting from parsing the endpoint to delivery, with a local HTTP stub in the role
 * of the service. A reported exception becomes a JSON file in the reports folder, a sender thread
 * posts it, and the file goes once the service has dealt with it; what remains is sent at the next
 * start. The tests therefore look at both the files on disk and the requests the stub received.
 * They wait for a request before closing, and close before they count files that the sender may
 * still delete.
 */
#include "CrashReporting.h"
#include <qv_instrumentation/tests/HttpStub.h>

#include <qv_util/qv_util.h>
#include <support/TempHome.h>
#include <support/TestEnvironment.h>
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <optional>

namespace
{
class CrashReportingTest : public qv_test::TempHomeTest
{
protected:
    // Closes while the home folder with the reports still exists, also when a failed assertion
    // ended the test early. Tests that have closed already reach this as a second close.
    void TearDown() override
    {
        crash_reporting::closeCrashReporting();
        qv_test::TempHomeTest::TearDown();
    }

    // Looks in the reports folder itself, not below it. Reported exceptions match event-*.json,
    // fatal signals crash-*.json.
    static juce::Array<juce::File> reports (const juce::String& pattern)
    {
        return crash_reporting::getCrashReportsFolder().findChildFiles (juce::File::findFiles, false, pattern);
    }

    // Thirty-two hexadecimal digits, the form parseEndpoint accepts; its table test refuses 31
    // digits, 33 digits and a letter outside the range.
    static constexpr const char* testKey = "0123456789abcdef0123456789abcdef";

    // An endpoint on 127.0.0.1 for the base address "http://127.0.0.1:<port>".
    static juce::String endpointAt (const juce::String& baseUrl)
    {
        // Cuts the scheme off the base address and puts it back with the key in front of the host.
        // The project number 42 turns up again in the request path, /api/42/store/.
        return "http://" + juce::String (testKey) + "@" + baseUrl.fromFirstOccurrenceOf ("://", false, false) + "/42";
    }

    // Nothing listens there: whatever is sent fails at once and no other address is contacted.
    const juce::String testEndpoint = endpointAt (qv_test::HttpStub::getUnusedLocalUrl());

    // Starts crash reporting in a child that then dies of SIGSEGV. The child is a fresh run of
    // this program (GoogleTest's thread-safe death test style), not a fork of this process:
    // by now the test program has threads running, and after a fork with threads
    // ThreadSanitizer ends the child as soon as it starts a thread (crash reporting's sender),
    // before the crash. The child runs this test again from the start with a HOME of its own,
    // so this test's HOME reaches it through the environment and its report lands here.
    void crashInAChild()
    {
        static constexpr const char* homeVariable = "QV_TEST_CRASHING_HOME";
        // Filled in the parent only. In the child the variable is already set, and writing it
        // there would replace the parent's home with the child's own. The optional keeps the
        // setting alive until the function ends, past the death test.
        std::optional<qv_test::ScopedEnvironment> handOver;
        if (std::getenv (homeVariable) == nullptr)   // set already in the child
            handOver.emplace (homeVariable, home().getFullPathName());

        // The style is a flag of the whole program, so the former value is put back for other
        // death tests.
        const auto previousStyle = GTEST_FLAG_GET (death_test_style);
        GTEST_FLAG_SET (death_test_style, "threadsafe");
        // Only the child executes this block. HOME has to change before crash reporting starts, so
        // that the folder for its report is found under the parent's home.
        EXPECT_DEATH (
            {
                setenv ("HOME", std::getenv (homeVariable), 1);
                crash_reporting::initCrashReporting (testEndpoint);
                ::raise (SIGSEGV);
            },
            "");
        GTEST_FLAG_SET (death_test_style, previousStyle);
    }
};

// An empty endpoint turns crash reporting off altogether. A malformed one is treated differently:
// nothing is sent, but reports are still recorded, as nothingIsSentWithoutAnEndpointThatIsTaken
// shows.
TEST_F (CrashReportingTest, anEmptyEndpointRecordsNothingAndMakesNoFolder)
{
    crash_reporting::initCrashReporting (juce::String());
    EXPECT_FALSE (crash_reporting::isCrashReportingStarted());
    crash_reporting::reportExceptionToCrashService ("InferenceException", "Inference failed with exception: x");
    EXPECT_FALSE (qv_util::folders::getApplicationDataFolder().getChildFile ("sentry").exists());
}

TEST_F (CrashReportingTest, aReportIsOneEventWithTagsHardwareAndStack)
{
    crash_reporting::initCrashReporting (testEndpoint);
    ASSERT_TRUE (crash_reporting::isCrashReportingStarted());
    crash_reporting::reportExceptionToCrashService ("ModelLoadException", "Model load error for: 593.ort");

    // Nothing listens at this endpoint, so sending fails and the file stays on disk. It can be
    // read here without racing its deletion.
    const auto events = reports ("event-*.json");
    ASSERT_EQ (events.size(), 1);
    const auto event = juce::JSON::parse (events[0]);
    EXPECT_EQ (event["release"].toString(), "qv_inference_util_2.0.15");
    EXPECT_EQ (event["environment"].toString(), "production");
    EXPECT_EQ (event["exception"]["type"].toString(), "ModelLoadException");
    EXPECT_EQ (event["exception"]["value"].toString(), "Model load error for: 593.ort");
    EXPECT_TRUE (event["exception"]["stacktrace"].toString().isNotEmpty());

    const auto tags = event["tags"];
    EXPECT_EQ (tags["process"].toString(), "qv_inference_util");
    EXPECT_EQ (tags["architecture"].toString(), "x86_64");
    const auto ramGb = tags["ram_gb"].toString();
    // Digits, a dot and exactly two more characters: 15.62 passes, 15.6 does not.
    EXPECT_TRUE (ramGb.matchesWildcard ("*.??", false) && ramGb.upToFirstOccurrenceOf (".", false, false).containsOnly ("0123456789")) << ramGb;
    EXPECT_FALSE (tags.hasProperty ("gpu_primary")); // no graphics adapter on this platform

    const auto hardware = event["contexts"]["hardware"];
    // Tells a JSON number with a fraction from a string or a whole number, which JUCE would parse
    // as another type.
    EXPECT_TRUE (hardware["ram_mb"].isDouble());
    EXPECT_FALSE ((bool) hardware["rosetta"]);
    EXPECT_FALSE (hardware.hasProperty ("gpus"));

    crash_reporting::closeCrashReporting();
    // A report made after closing must be dropped, so the count stays at the one event from
    // before.
    crash_reporting::reportExceptionToCrashService ("InferenceException", "after close");
    EXPECT_EQ (reports ("event-*.json").size(), 1);
}

TEST_F (CrashReportingTest, aFatalSignalLeavesACrashReport)
{
    // The death test returns only after the child has ended, so the report it wrote is there when
    // the folder is read.
    crashInAChild();

    const auto crashes = reports ("crash-*.json");
    ASSERT_EQ (crashes.size(), 1);
    const auto report = juce::JSON::parse (crashes[0]);
    EXPECT_EQ (report["level"].toString(), "fatal");
    EXPECT_EQ (report["exception"]["type"].toString(), "FatalSignal");
    EXPECT_EQ ((int) report["exception"]["signal"], SIGSEGV);
    EXPECT_EQ (report["tags"]["process"].toString(), "qv_inference_util");
}
// An endpoint has the form scheme, key, host with optional port, and a numeric project. With https
// any well-formed host is taken, with plain http only the three loopback forms in the table. A
// refused endpoint gives an empty store address and an empty key, and isValid is false.
TEST (CrashReportEndpoint, onlyAWellFormedSecureOrLoopbackEndpointIsTaken)
{
    // Mixes upper and lower case, since the key has to come back exactly as written.
    const juce::String key = "0123456789abcdef0123456789ABCDEF";
    struct Case
    {
        juce::String endpoint, storeUrl; // an empty store address: refused
    };
    // The scheme may be written in capitals and comes out in lower case. Ports 0 and 65536 lie
    // just outside the valid range of 1 to 65535.
    const Case cases[] = {
        { "https://" + key + "@reports.example.com/42", "https://reports.example.com/api/42/store/" },
        { "https://" + key + "@reports.example.com:8443/1234567", "https://reports.example.com:8443/api/1234567/store/" },
        { "HTTPS://" + key + "@reports.example.com/42", "https://reports.example.com/api/42/store/" },
        { "http://" + key + "@127.0.0.1:9000/7", "http://127.0.0.1:9000/api/7/store/" },
        { "http://" + key + "@localhost/7", "http://localhost/api/7/store/" },
        { "http://" + key + "@[::1]:9000/7", "http://[::1]:9000/api/7/store/" },
        { "http://" + key + "@reports.example.com/42", {} },   // plain http off the machine
        { "http://" + key + "@127.0.0.2/42", {} },
        { "http://" + key + "@localhost.example.com/42", {} },
        { "ftp://" + key + "@reports.example.com/42", {} },
        { key + "@reports.example.com/42", {} },
        { "https://reports.example.com/42", {} },               // no key
        { "https://" + key.dropLastCharacters (1) + "@reports.example.com/42", {} },
        { "https://" + key + "0@reports.example.com/42", {} },
        { "https://0123456789abcdef0123456789abcdeg@reports.example.com/42", {} },
        { "https://" + key + ":secret@reports.example.com/42", {} },
        { "https://" + key + "@/42", {} },                      // no host
        { "https://" + key + "@reports.example.com", {} },      // no project
        { "https://" + key + "@reports.example.com/", {} },
        { "https://" + key + "@reports.example.com/abc", {} },
        { "https://" + key + "@reports.example.com/42/", {} },
        { "https://" + key + "@reports.example.com/prefix/42", {} },
        { "https://" + key + "@reports.example.com/42?x=1", {} },
        { "https://" + key + "@reports.example.com:/42", {} },
        { "https://" + key + "@reports.example.com:0/42", {} },
        { "https://" + key + "@reports.example.com:65536/42", {} },
        { "https://" + key + "@reports.example.com:80a/42", {} },
        { "https://" + key + "@reports example.com/42", {} },
        { "https://" + key + "@evil@reports.example.com/42", {} },
        { "https://" + key + "@[::1/42", {} },
        { " https://" + key + "@reports.example.com/42", {} },
        { "", {} },
    };

    for (const auto& c : cases)
    {
        const auto target = crash_reporting::parseEndpoint (c.endpoint);
        EXPECT_EQ (target.storeUrl, c.storeUrl) << c.endpoint;
        EXPECT_EQ (target.isValid(), c.storeUrl.isNotEmpty()) << c.endpoint;
        EXPECT_EQ (target.publicKey, target.isValid() ? key : juce::String()) << c.endpoint;
    }
}

TEST_F (CrashReportingTest, aReportedFailureIsSentWithTheKeyAndDeletedOnceAccepted)
{
    qv_test::HttpStub stub;
    crash_reporting::initCrashReporting (endpointAt (stub.getBaseUrl()));
    crash_reporting::reportExceptionToCrashService ("InferenceException", "Inference failed with exception: x");

    // Sending happens on another thread, so the test waits up to ten seconds for the request to
    // arrive.
    ASSERT_TRUE (stub.waitForRequests (1, 10000));
    const auto request = stub.getRequests()[0];
    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.path, "/api/42/store/");
    EXPECT_EQ (request.headers["X-Sentry-Auth"],
               "Sentry sentry_version=7, sentry_key=" + juce::String (testKey) + ", sentry_client=qv_inference_util/2.0.15");
    EXPECT_EQ (request.headers["Content-Type"], "application/json");
    const auto event = juce::JSON::parse (request.body);
    EXPECT_EQ (event["exception"]["type"].toString(), "InferenceException");
    EXPECT_EQ (event["exception"]["value"].toString(), "Inference failed with exception: x");
    EXPECT_EQ (event["tags"]["process"].toString(), "qv_inference_util");

    // The stub knows of the request before the sender has handled the answer and deleted the file.
    // Closing first keeps the count below from coming too early.
    crash_reporting::closeCrashReporting();
    EXPECT_EQ (reports ("*.json").size(), 0);
    // Counted after the close, which must not send the report a second time.
    EXPECT_EQ (stub.getRequestCount(), 1);
}

TEST_F (CrashReportingTest, aCrashReportIsSentAtTheNextStart)
{
    crashInAChild();
    ASSERT_EQ (reports ("crash-*.json").size(), 1);
    // Read before crash reporting starts again, because the file is deleted once the service
    // accepts it. The body sent has to equal this text.
    const auto crash = reports ("crash-*.json")[0].loadFileAsString();

    qv_test::HttpStub stub;
    crash_reporting::initCrashReporting (endpointAt (stub.getBaseUrl()));
    ASSERT_TRUE (stub.waitForRequests (1, 10000));
    EXPECT_EQ (stub.getRequests()[0].body, crash);
    EXPECT_EQ ((int) juce::JSON::parse (stub.getRequests()[0].body)["exception"]["signal"], SIGSEGV);

    crash_reporting::closeCrashReporting();
    EXPECT_EQ (reports ("*.json").size(), 0);
}

// Runs two starts for each answer: the first sends a report and gets the answer under test, the
// second shows whether anything was left to send.
TEST_F (CrashReportingTest, theServicesAnswerDecidesWhetherAReportIsKept)
{
    struct Case
    {
        qv_test::StubResponse answer;
        bool kept;
    };
    // The statuses 200 and 202 settle a report, and so do the refusals 400 and 413. It is kept
    // after 429, 500, 503 or a connection that closes without an answer, since a later attempt may
    // succeed.
    const Case cases[] = {
        { { 200 }, false },
        { { 202 }, false },
        { { 400 }, false },    // refused as malformed: it would block the queue
        { { 413 }, false },
        { { 429 }, true },
        { { 500 }, true },
        { { 503 }, true },
        { { 200, {}, 0, true }, true },   // the connection closed without an answer
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answer.status);
        qv_test::HttpStub stub;
        // Applies to the first request only. The resend after the second start gets the stub's
        // default answer, which has to settle the report, as the folder must be empty at the end.
        stub.queueResponse (c.answer);
        crash_reporting::initCrashReporting (endpointAt (stub.getBaseUrl()));
        crash_reporting::reportExceptionToCrashService ("InferenceException", "Inference failed with exception: x");
        ASSERT_TRUE (stub.waitForRequests (1, 10000));
        crash_reporting::closeCrashReporting();
        ASSERT_EQ (reports ("*.json").size(), c.kept ? 1 : 0);

        // What was kept goes out at the next start, and only that.
        crash_reporting::initCrashReporting (endpointAt (stub.getBaseUrl()));
        // Without a kept report there is no second request to wait for; the count after the close
        // then has to stay at 1.
        if (c.kept)
        {
            ASSERT_TRUE (stub.waitForRequests (2, 10000));
            EXPECT_EQ (stub.getRequests()[1].body, stub.getRequests()[0].body);
        }
        crash_reporting::closeCrashReporting();
        EXPECT_EQ (reports ("*.json").size(), 0);
        EXPECT_EQ (stub.getRequestCount(), c.kept ? 2 : 1);
    }
}

// The refused endpoints all point at the running stub, so a report sent by mistake would be
// counted at the end. Their faults are the scheme, a project that is no number and a key one digit
// short.
TEST_F (CrashReportingTest, nothingIsSentWithoutAnEndpointThatIsTaken)
{
    qv_test::HttpStub stub;
    const auto address = stub.getBaseUrl().fromFirstOccurrenceOf ("://", false, false);
    // The empty endpoint has to stay first. Reports from the others pile up in the same folder,
    // and its check expects to find none.
    const juce::String endpoints[] = {
        {},
        "ftp://" + juce::String (testKey) + "@" + address + "/42",
        "http://" + juce::String (testKey) + "@" + address + "/project",
        "http://" + juce::String (testKey).dropLastCharacters (1) + "@" + address + "/42",
    };

    for (const auto& endpoint : endpoints)
    {
        SCOPED_TRACE (endpoint);
        crash_reporting::initCrashReporting (endpoint);
        crash_reporting::reportExceptionToCrashService ("InferenceException", "Inference failed with exception: x");
        crash_reporting::closeCrashReporting();
        // A refused endpoint still records the report; an empty one records nothing.
        EXPECT_EQ (reports ("event-*.json").size() > 0, endpoint.isNotEmpty());
    }
    EXPECT_EQ (stub.getRequestCount(), 0);
}

// The caller must not wait for the service when it reports, and closing must not wait for an
// outstanding answer.
TEST_F (CrashReportingTest, aSlowServiceHoldsUpNeitherTheReportNorTheClose)
{
    qv_test::HttpStub stub;
    // The answer comes only after 30000 ms, far beyond both limits below.
    stub.setDefaultResponse ({ 200, {}, 30000 });
    crash_reporting::initCrashReporting (endpointAt (stub.getBaseUrl()));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    crash_reporting::reportExceptionToCrashService ("InferenceException", "Inference failed with exception: x");
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);

    ASSERT_TRUE (stub.waitForRequests (1, 10000));
    crash_reporting::closeCrashReporting();
    // Counted from before the report, so the 10 seconds cover reporting, the request's arrival and
    // the close together.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 10000.0);
    EXPECT_EQ (reports ("event-*.json").size(), 1);   // not answered: kept
}
} // namespace
