/*
 * Tests the JSON requests against a local HTTP stub, the version comparison on its own, and the
 * path from a web link to the command that opens it. The request tests queue answers first and
 * then check both what the caller gets and what the stub received. The link tests compare commands
 * without starting a browser, and the last one starts a real program to see that its arguments
 * arrive whole.
 */
#include <qv_util/web/UpdateManager.h>
#include <qv_util/web/WebLink.h>
#include <qv_util/misc/SpawnWithPipe.h>
#include <qv_instrumentation/tests/HttpStub.h>

#include <gtest/gtest.h>
#include <thread>

#include <unistd.h>

using qv_test::HttpStub;
using qv_test::StubResponse;

// Both conditions must hold: an object with status 500 is refused, and so is an array with status
// 200.
TEST (WebRequests, getAcceptsOnlyAJsonObjectWithStatus200)
{
    struct Case { const char* name; StubResponse response; bool expectObject; };
    // The huge answer is well-formed JSON with status 200, so its size of about 2 MiB is the only
    // reason to refuse it.
    const Case cases[] = {
        { "object", { 200, R"({"latest_version":"2.0.16"})" }, true },
        { "array", { 200, "[1,2]" }, false },
        { "not json", { 200, "<html>oops</html>" }, false },
        { "object with 500", { 500, R"({"latest_version":"2.0.16"})" }, false },
        { "object with 404", { 404, R"({"latest_version":"2.0.16"})" }, false },
        { "huge answer", { 200, "{\"a\":\"" + juce::String::repeatedString ("x", 2 * 1024 * 1024) + "\"}" }, false },
        { "hang-up", { 200, {}, 0, true }, false },
    };

    HttpStub stub;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        stub.queueResponse (c.response);
        const auto result = qv_util::UpdateManager::fetchJsonObjectFromUrl (juce::URL (stub.getBaseUrl() + "/x"));
        EXPECT_EQ (result.has_value(), c.expectObject);
        if (c.expectObject)
            EXPECT_EQ (result->getProperty ("latest_version").toString(), "2.0.16");
    }

    const auto requests = stub.getRequests();
    ASSERT_FALSE (requests.empty());
    EXPECT_EQ (requests.front().method, "GET");
    EXPECT_EQ (requests.front().path, "/x");
}

// Nothing listens at this address, so the call has to report a failed connection as an empty
// result.
TEST (WebRequests, getWithoutServerGivesNothing)
{
    EXPECT_FALSE (qv_util::UpdateManager::fetchJsonObjectFromUrl (juce::URL (HttpStub::getUnusedLocalUrl() + "/x")).has_value());
}

// Status and answer are independent here: a 401 still delivers its error object, and a 200 with
// plain text delivers the status alone.
TEST (WebRequests, postSendsJsonAndReturnsStatusAndObjectWhateverTheStatus)
{
    HttpStub stub;
    stub.queueResponse ({ 401, R"({"error":"nope"})" });
    stub.queueResponse ({ 200, "plain text" });

    // The var shares ownership of the new object, so nothing has to be deleted; the properties are
    // set through the pointer it hands out.
    const juce::var body (new juce::DynamicObject());
    body.getDynamicObject()->setProperty ("a", 1);
    body.getDynamicObject()->setProperty ("b", "two");

    const auto first = qv_util::postJsonToUrl (juce::URL (stub.getBaseUrl() + "/post"), body, 2000);
    EXPECT_EQ (first.statusCode, 401);
    ASSERT_TRUE (first.answer.has_value());
    EXPECT_EQ (first.answer->getProperty ("error").toString(), "nope");

    const auto second = qv_util::postJsonToUrl (juce::URL (stub.getBaseUrl() + "/post"), body, 2000);
    EXPECT_EQ (second.statusCode, 200);
    EXPECT_FALSE (second.answer.has_value());

    const auto requests = stub.getRequests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].method, "POST");
    // The exact text also fixes the order of the properties, which is the order they were set in.
    EXPECT_EQ (requests[0].body, R"({"a": 1, "b": "two"})");   // one line
    EXPECT_TRUE (requests[0].headers["Content-Type"].startsWith ("application/json"));

    // Without a connection the status stays at its starting value of 0, which no real answer has.
    const auto none = qv_util::postJsonToUrl (juce::URL (HttpStub::getUnusedLocalUrl()), body, 2000);
    EXPECT_EQ (none.statusCode, 0);
    EXPECT_FALSE (none.answer.has_value());
}

// A canceller stays cancelled: it ends the running request and also stops the next one that uses
// it before it reaches the server.
TEST (WebRequests, cancellingEndsARunningRequestAndEveryLaterOne)
{
    HttpStub stub;
    // The answer is held back for 20 seconds, long enough for the cancel to come first.
    stub.setDefaultResponse ({ 200, R"({"a":1})", 20000 });

    qv_util::RequestCanceller canceller;
    std::optional<juce::DynamicObject> result;
    std::thread requester ([&] { result = qv_util::UpdateManager::fetchJsonObjectFromUrl (juce::URL (stub.getBaseUrl()), &canceller); });

    // Waits until the stub has the request; cancelling earlier would test only the request that
    // never starts.
    ASSERT_TRUE (stub.waitForRequests (1, 10000));
    canceller.cancel();
    // The thread writes to result, so it must have ended before result is read.
    requester.join();
    EXPECT_FALSE (result.has_value());

    EXPECT_FALSE (qv_util::UpdateManager::fetchJsonObjectFromUrl (juce::URL (stub.getBaseUrl()), &canceller).has_value());
    // Still the one request from the thread, so the second call sent nothing.
    EXPECT_EQ (stub.getRequestCount(), 1);
}

TEST (WebRequests, versionComparison)
{
    struct Case { const char* a; const char* b; bool lower; };
    const Case cases[] = {
        { "2.0.15", "2.0.16", true },  { "2.0.15", "2.1", true },     { "2.0.15", "2.0.15.1", true },
        { "2.0.15", "2.0.15", false }, { "2.0.16", "2.0.15", false }, { "2.0.15", "2.0.9", false },
        { "2.0.15", "0.0.0", false },  { "10.0", "9.9", false },      { "2.0.15.1", "2.0.15", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.a) + " vs " + c.b);
        EXPECT_EQ (qv_util::isVersionLower (c.a, c.b), c.lower);
    }
}

TEST (WebLinks, onlyHttpsAddressesReachTheBrowserAsOneArgument)
{
    struct Case { const char* link; bool opens; };
    const Case cases[] = {
        { "https://example.invalid/download", true },
        { "HTTPS://example.invalid/a?b=c&d=e", true },
        { "http://example.invalid/download", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "--help", false },
        { "https://", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.link);
        const juce::URL link (c.link);
        EXPECT_EQ (qv_util::isSecureWebLink (link), c.opens);

        const auto command = qv_util::buildBrowserCommand (link);
        if (c.opens)
        {
            ASSERT_EQ (command.size(), 2);
            EXPECT_EQ (command[0], "xdg-open");
            EXPECT_EQ (command[1], link.toString (true));
        }
        else
        {
            EXPECT_TRUE (command.isEmpty());
            // Called only for refused links, so the test never opens a browser.
            EXPECT_FALSE (qv_util::openWebLinkInBrowser (link));
        }
    }
}

namespace
{
/** Children of this process that have ended but were not collected. */
int countUncollectedChildren()
{
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // pid (name) state ppid ...: the name may hold spaces, so read after its last ')'.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        if (fields.size() > 2 && fields[0] == "Z" && fields[1].getIntValue() == (int) ::getpid())
            ++count;
    }
    return count;
}
} // namespace

TEST (WebLinks, openersStartFromThePathWithEachArgumentWholeAndAreCollected)
{
    // Blanks, a semicolon and a command substitution in the name would be split or run by a shell;
    // passed as one argument, they are just part of a file name.
    const juce::TemporaryFile target ("name with spaces; $(touch oops)");
    const auto before = countUncollectedChildren();

    ASSERT_TRUE (qv_util::spawnDetached ({ "touch", target.getFile().getFullPathName() }));
    // A program that cannot be found, like an empty command, is reported to the caller as a failed
    // start.
    EXPECT_FALSE (qv_util::spawnDetached ({ "no-such-opener-anywhere" }));
    EXPECT_FALSE (qv_util::spawnDetached ({}));

    // The started program runs on its own, so its result is polled every 20 ms for at most 10
    // seconds.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while ((! target.getFile().existsAsFile() || countUncollectedChildren() > before)
           && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));

    EXPECT_TRUE (target.getFile().existsAsFile());
    EXPECT_FALSE (target.getFile().getSiblingFile ("oops").exists());
    EXPECT_EQ (countUncollectedChildren(), before);
}
