#include "CrashReporting.h"

#include <qv_util/qv_util.h>
#include <support/TempHome.h>
#include <gtest/gtest.h>
#include <csignal>

namespace
{
class CrashReportingTest : public qv_test::TempHomeTest
{
protected:
    void TearDown() override
    {
        crash_reporting::closeCrashReporting();
        qv_test::TempHomeTest::TearDown();
    }

    static juce::Array<juce::File> reports (const juce::String& pattern)
    {
        return crash_reporting::getCrashReportsFolder().findChildFiles (juce::File::findFiles, false, pattern);
    }

    static constexpr const char* testEndpoint = "https://0123456789abcdef0123456789abcdef@reports.invalid/42";
};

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
    EXPECT_TRUE (ramGb.matchesWildcard ("*.??", false) && ramGb.upToFirstOccurrenceOf (".", false, false).containsOnly ("0123456789")) << ramGb;
    EXPECT_FALSE (tags.hasProperty ("gpu_primary")); // no graphics adapter on this platform

    const auto hardware = event["contexts"]["hardware"];
    EXPECT_TRUE (hardware["ram_mb"].isDouble());
    EXPECT_FALSE ((bool) hardware["rosetta"]);
    EXPECT_FALSE (hardware.hasProperty ("gpus"));

    crash_reporting::closeCrashReporting();
    crash_reporting::reportExceptionToCrashService ("InferenceException", "after close");
    EXPECT_EQ (reports ("event-*.json").size(), 1);
}

TEST_F (CrashReportingTest, aFatalSignalLeavesACrashReport)
{
    // Forked without re-running the program, so that the child keeps this test's HOME.
    GTEST_FLAG_SET (death_test_style, "fast");
    EXPECT_DEATH (
        {
            crash_reporting::initCrashReporting (testEndpoint);
            ::raise (SIGSEGV);
        },
        "");

    const auto crashes = reports ("crash-*.json");
    ASSERT_EQ (crashes.size(), 1);
    const auto report = juce::JSON::parse (crashes[0]);
    EXPECT_EQ (report["level"].toString(), "fatal");
    EXPECT_EQ (report["exception"]["type"].toString(), "FatalSignal");
    EXPECT_EQ ((int) report["exception"]["signal"], SIGSEGV);
    EXPECT_EQ (report["tags"]["process"].toString(), "qv_inference_util");
}
} // namespace
