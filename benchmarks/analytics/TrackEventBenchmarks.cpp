// The cost of trackEvent on the calling thread, with four callers at once. The worker
// sends nothing (no service is configured), so only the caller's work is measured:
// super properties, one map copy and a queue append under the spool lock.
#include <qv_instrumentation/qv_instrumentation.h>
#include <qv_util/qv_util.h>

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <juce_events/juce_events.h>

namespace
{
juce::StringPairArray makeProperties()
{
    juce::StringPairArray p (false);
    p.set ("chunk_count", "12");
    p.set ("duration_ms", "5321");
    p.set ("audio_sec", "240.0");
    return p;
}

void trackEventWithConsent (benchmark::State& state)
{
    const auto properties = makeProperties();
    for (auto _ : state)
        qv_instrumentation::trackEvent ("analysis_run_finished", properties);

    state.SetItemsProcessed (state.iterations());
}

// The price of an event that is dropped at once because collection is off.
void trackEventWithoutConsent (benchmark::State& state)
{
    const auto properties = makeProperties();
    for (auto _ : state)
        qv_instrumentation::trackEvent ("analysis_run_finished", properties);

    state.SetItemsProcessed (state.iterations());
}

void suppress (const benchmark::State&) { qv_instrumentation::setSuppressed (true); }
void allow (const benchmark::State&) { qv_instrumentation::setSuppressed (false); }
} // namespace

BENCHMARK (trackEventWithConsent)->Threads (1)->Threads (4)->UseRealTime();
BENCHMARK (trackEventWithoutConsent)->Setup (suppress)->Teardown (allow)->Threads (1)->Threads (4)->UseRealTime();

int main (int argc, char** argv)
{
    // Never touch the real user folders: the spool and the consent flag live in a fresh home.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qv_analytics_bench", {});
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        qv_instrumentation::setAnalyticsService ({});
        qv_instrumentation::setConsentFlagFile (qv_util::folders::getConsentFlagFile());
        qv_instrumentation::grantConsent();
        const auto tracker = qv_instrumentation::MixpanelTracker::acquire();

        benchmark::Initialize (&argc, argv);
        if (! benchmark::ReportUnrecognizedArguments (argc, argv))
            benchmark::RunSpecifiedBenchmarks();
        else
            result = 1;
        benchmark::Shutdown();
    }

    home.deleteRecursively();
    return result;
}
