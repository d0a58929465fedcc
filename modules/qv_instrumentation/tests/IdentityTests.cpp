/*
 * Checks how the install id is found or made, how an account key is hashed, and how a merge
 * request reports both id and key to the web API. The id cases work on files in temporary folders.
 * The merge cases run the real client against a local HttpStub, then look at the recorded requests
 * and the mpmerged file. Identity remembers attempts within a process; resetForTesting() clears
 * that memory to imitate a restart, while the files stay.
 */
#include "HttpStub.h"

#include <qv_instrumentation/qv_instrumentation.h>
#include <qv_instrumentation/transport/ScriptedTransport.h>
#include <qv_util/qv_util.h>
#include <qv_util/web/WebApiSettings.h>
#include <support/TempHome.h>

#include <gtest/gtest.h>
#include <thread>

using namespace qv_instrumentation;
using qv_test::HttpStub;

namespace
{
bool isDashedUuid (const juce::String& s)
{
    // Index 14 is the version digit, after 8 digits, a dash, 4 digits and another dash. The last
    // two dashes are not checked by position.
    return s.length() == 36 && s.containsOnly ("0123456789abcdef-") && s[8] == '-' && s[13] == '-' && s[14] == '4';
}
} // namespace

class InstallId : public qv_test::TempHomeTest {};

TEST_F (InstallId, ownFileThenSharedFilesThenAFreshId)
{
    // A null text means the file is not written at all, unlike a blank one. A null expected value
    // asks for a fresh UUID.
    struct Case { const char* name; const char* own; const char* common; const char* commonId; const char* expected; };
    // A shared file counts by its first line, and blanks around an id are trimmed. A file holding
    // just whitespace has no id, so with " \n" as the own file the search moves on to mp-id.
    const Case cases[] = {
        { "own file wins", "own-id", "common-id", "mp-id", "own-id" },
        { "first shared file", nullptr, "common-id\nsecond line", "mp-id", "common-id" },
        { "second shared file", nullptr, nullptr, "  mp-id  ", "mp-id" },
        { "blank own file", " \n", "", "mp-id", "mp-id" },
        { "nothing anywhere", nullptr, nullptr, nullptr, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each row gets a new folder, since the own file stored by one row would win in the next.
        const qv_test::ScopedTempFolder folder;
        const auto own = folder.child ("user/mpuuid.settings");
        const auto common = folder.child ("common/common.settings");
        const auto commonId = folder.child ("common/mpuuid.settings");

        const auto write = [] (const juce::File& f, const char* text)
        {
            if (text != nullptr)
            {
                f.getParentDirectory().createDirectory();
                f.replaceWithText (text);
            }
        };
        write (own, c.own);
        write (common, c.common);
        write (commonId, c.commonId);

        const auto id = loadOrCreateInstallId (own, { common, commonId });
        if (c.expected != nullptr)
            EXPECT_EQ (id, c.expected);
        else
            EXPECT_TRUE (isDashedUuid (id)) << id;

        // Whatever was chosen is now the own file's content, without a line ending.
        EXPECT_EQ (own.loadFileAsString(), id);
        // With no shared files passed, the same id can come back only from the own file.
        EXPECT_EQ (loadOrCreateInstallId (own, {}), id);
    }
}

TEST_F (InstallId, anIdThatCannotBeStoredIsStillUsed)
{
    // A regular file in the parent folder's place makes the writes below it fail.
    const auto blocker = home().getChildFile ("file");
    blocker.replaceWithText ("x");

    const auto id = loadOrCreateInstallId (blocker.getChildFile ("mpuuid.settings"), {});
    EXPECT_TRUE (isDashedUuid (id));
    // loadOrCreateInstallId() gives no sign of the failed write, whereas writeIdFile() reports it.
    EXPECT_FALSE (writeIdFile (blocker.getChildFile ("x"), "y"));
}

// Starting from 0, each code point c turns the hash h into h * 101 + c. The result is written as
// lower-case hex without leading zeros, so 6631 becomes 19e7.
TEST (AccountHash, isTheBase101HashOfTheTrimmedKey)
{
    struct Case { const char* key; const char* hash; };
    const Case cases[] = {
        { "", "0" },
        { "A", "41" },                  // 65
        { "AB", "19e7" },               // 65 * 101 + 66 = 6631
        { "  AB \n", "19e7" },
        // 20 code points overflow 64 bits: the hash wraps modulo 2^64.
        { "zzzzzzzzzzzzzzzzzzzz", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        if (c.hash != nullptr)
        {
            EXPECT_EQ (hashAccountKey (c.key), c.hash);
            continue;
        }

        // The expected value is rebuilt in unsigned arithmetic, where overflow is defined to wrap.
        juce::uint64 h = 0;
        for (int i = 0; i < 20; ++i)
            h = h * 101u + 'z';
        // getHexValue64() returns a signed number, so the expected bits are cast to match: a hash
        // with its top bit set is negative on both sides.
        EXPECT_EQ (hashAccountKey (c.key).getHexValue64(), (juce::int64) h);
        EXPECT_LE (hashAccountKey (c.key).length(), 16);
    }
}

namespace
{
/** Consent on, the web API at a local stub, no merge attempted yet in this "process". */
class Merge : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, so that the flag path below is worked out with the temporary
        // home in place.
        TempHomeTest::SetUp();
        resetConsentState();
        setConsentFlagFile (qv_util::folders::getConsentFlagFile());
        ASSERT_TRUE (grantConsent());
        Identity::resetForTesting();
        qv_util::setWebApiBaseUrl (stub.getBaseUrl() + "/prod");
    }

    void TearDown() override
    {
        // The base URL is a process-wide setting and the stub dies with the fixture, so later
        // tests would otherwise call a port nobody serves.
        qv_util::setWebApiBaseUrl ({});
        resetConsentState();
        TempHomeTest::TearDown();
    }

    HttpStub stub;
};
} // namespace

TEST_F (Merge, aSuccessfulMergeIsRecordedAndNotSentAgain)
{
    stub.queueResponse ({ 200, R"({"ok":true})" });
    EXPECT_TRUE (Identity::mergeMixpanelUser ("ACCOUNT-1"));

    const auto requests = stub.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    // The base URL's own path is kept and the endpoint is appended to it.
    EXPECT_EQ (requests[0].path, "/prod/merge-user");
    EXPECT_TRUE (requests[0].headers["Content-Type"].startsWith ("application/json"));
    const auto body = juce::JSON::parse (requests[0].body);
    EXPECT_EQ (body["pluginUserId"].toString(), getDistinctId());
    EXPECT_EQ (body["accountKey"].toString(), "ACCOUNT-1");

    // The record on disk is the hash of the key, not the key itself.
    EXPECT_EQ (readIdFile (getUserIdentityFile ("mpmerged")), hashAccountKey ("ACCOUNT-1"));

    Identity::resetForTesting();   // a later process
    // With the memory cleared, only the mpmerged file can prevent a second request. The key is
    // trimmed before hashing, so the added blanks still match the record, and the call returns
    // true without sending.
    EXPECT_TRUE (Identity::mergeMixpanelUser (" ACCOUNT-1 "));
    EXPECT_EQ (stub.getRequestCount(), 1);
}

TEST_F (Merge, aFailedAccountIsTriedOncePerProcess)
{
    struct Case { const char* name; qv_test::StubResponse response; };
    // In the hang-up row the last field sets hangUp, so its status 200 is not sent.
    const Case cases[] = {
        { "refused", { 403, R"({"error":"no"})" } },
        { "server error", { 500, "" } },
        { "hang-up", { 200, {}, 0, true } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Identity::resetForTesting();
        // The stub keeps counting across the rows, so each row checks the difference.
        const auto before = stub.getRequestCount();
        stub.queueResponse (c.response);

        EXPECT_FALSE (Identity::mergeMixpanelUser ("ACCOUNT-2"));
        // This call fails from memory: the count below grows by 1, not 2.
        EXPECT_FALSE (Identity::mergeMixpanelUser ("ACCOUNT-2"));
        EXPECT_EQ (stub.getRequestCount() - before, 1);
        // A failure leaves no record, which lets a later process try again.
        EXPECT_FALSE (getUserIdentityFile ("mpmerged").exists());
    }

    Identity::resetForTesting();   // a new process sends it again
    stub.queueResponse ({ 200, "ok" });
    EXPECT_TRUE (Identity::mergeMixpanelUser ("ACCOUNT-2"));
}

TEST_F (Merge, nothingIsSentWithoutConsentAKeyOrAnAddress)
{
    EXPECT_FALSE (Identity::mergeMixpanelUser (""));

    qv_util::setWebApiBaseUrl ({});
    EXPECT_FALSE (Identity::mergeMixpanelUser ("ACCOUNT-3"));

    // Forgetting earlier attempts and restoring the address leaves the revoked consent as the one
    // reason for the next call to fail.
    Identity::resetForTesting();
    qv_util::setWebApiBaseUrl (stub.getBaseUrl());
    ASSERT_TRUE (revokeConsent());
    EXPECT_FALSE (Identity::mergeMixpanelUser ("ACCOUNT-3"));

    EXPECT_EQ (stub.getRequestCount(), 0);
}

TEST_F (Merge, aRunningMergeCanBeCancelled)
{
    // The answer is held back for 20 seconds, so the merge cannot succeed before it is cancelled.
    stub.setDefaultResponse ({ 200, "ok", 20000 });

    // Starts as true, so that the false expected below must come from the call.
    bool merged = true;
    std::thread merger ([&] { merged = Identity::mergeMixpanelUser ("ACCOUNT-4"); });
    // Once the stub has the request, the merge is known to be waiting for its answer. An earlier
    // cancel could come before the merge had begun.
    ASSERT_TRUE (stub.waitForRequests (1, 10000));
    Identity::cancelMerge();
    merger.join();

    EXPECT_FALSE (merged);
    EXPECT_FALSE (getUserIdentityFile ("mpmerged").exists());
}
