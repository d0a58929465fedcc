/*
 * Exercises the consent state against a real flag file under a temporary home. That state belongs
 * to the process and sits behind free functions, so the fixture resets it before and after each
 * test. The cases configure a flag path, change the disk or call grant and revoke, then compare
 * the remembered answer of isEnabled() with the one refreshAndIsEnabled() reads anew.
 */
#include <qv_instrumentation/qv_instrumentation.h>
#include <qv_instrumentation/transport/ScriptedTransport.h>
#include <qv_util/qv_util.h>
#include <support/TempHome.h>

#include <gtest/gtest.h>

using namespace qv_instrumentation;

namespace
{
class ConsentTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        resetConsentState();
    }

    void TearDown() override
    {
        resetConsentState();
        TempHomeTest::TearDown();
    }

    juce::File flag() const { return qv_util::folders::getConsentFlagFile(); }
};
} // namespace

TEST_F (ConsentTest, aFlagFileOnDiskCountsOnlyOnceItIsConfigured)
{
    flag().create();
    // The file exists, but no path has been configured, so even a forced refresh finds no consent.
    EXPECT_FALSE (refreshAndIsEnabled());
    EXPECT_FALSE (hasConsentFlagFile());

    setConsentFlagFile (flag());
    // Configuring the path reads the disk at once: no refresh is called in between.
    EXPECT_TRUE (isEnabled());
    EXPECT_TRUE (hasConsentFlagFile());

    flag().deleteFile();
    EXPECT_TRUE (isEnabled());           // not noticed until the next refresh
    EXPECT_FALSE (refreshAndIsEnabled());
}

TEST_F (ConsentTest, grantingBeforeConfiguringChangesNothing)
{
    EXPECT_FALSE (grantConsent());
    EXPECT_FALSE (isEnabled());
    EXPECT_FALSE (flag().exists());
}

TEST_F (ConsentTest, grantAndRevokeWriteAndDeleteTheFlag)
{
    setConsentFlagFile (flag());
    // The parent folder is missing too, so the grant has to create it along with the file.
    ASSERT_FALSE (flag().getParentDirectory().exists());

    EXPECT_TRUE (grantConsent());
    EXPECT_TRUE (flag().existsAsFile());
    EXPECT_TRUE (isEnabled());
    EXPECT_TRUE (grantConsent());        // an existing file counts as created

    EXPECT_TRUE (revokeConsent());
    EXPECT_FALSE (flag().exists());
    EXPECT_FALSE (isEnabled());
    EXPECT_FALSE (isSuppressed());
}

TEST_F (ConsentTest, suppressionKeepsCollectionOffWhateverTheFlagSays)
{
    setConsentFlagFile (flag());
    ASSERT_TRUE (grantConsent());

    setSuppressed (true);
    EXPECT_FALSE (refreshAndIsEnabled());
    // Suppression overrides the flag without touching it, so lifting it restores consent with no
    // new grant.
    EXPECT_TRUE (flag().existsAsFile());

    setSuppressed (false);
    EXPECT_TRUE (refreshAndIsEnabled());
}

TEST_F (ConsentTest, aFlagThatCannotBeDeletedSuppressesCollectionForTheProcess)
{
    // A folder in the flag's place cannot be removed as a file.
    const auto stubborn = flag().getSiblingFile ("stubborn.flag");
    stubborn.getChildFile ("inside").create();
    setConsentFlagFile (stubborn);

    EXPECT_FALSE (revokeConsent());
    EXPECT_TRUE (isSuppressed());
    EXPECT_FALSE (refreshAndIsEnabled());
}

TEST_F (ConsentTest, grantingFailsWhenTheFileCannotBeCreated)
{
    const auto blocked = home().getChildFile ("not-a-folder");
    // A regular file stands where the flag's parent folder would have to be, so neither can be
    // created.
    blocked.replaceWithText ("x");
    setConsentFlagFile (blocked.getChildFile ("cookie_enabled.flag"));

    EXPECT_FALSE (grantConsent());
    EXPECT_FALSE (isEnabled());
}
