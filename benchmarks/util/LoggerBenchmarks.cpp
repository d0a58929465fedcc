#include <qv_util/qv_util.h>

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
std::shared_ptr<qv_util::Logger> benchmarkLogger()
{
    static auto logger = qv_util::Logger::create ("Benchmark");
    return logger;
}
} // namespace

// A line below the active level: the cost every disabled debug line pays.
static void BM_logBelowLevel (benchmark::State& state)
{
    auto logger = benchmarkLogger();
    const juce::String message ("Benchmark::run - a debug line");
    for (auto _ : state)
        qv_util::logDebug (message);
}
BENCHMARK (BM_logBelowLevel)->Threads (1)->Threads (4);

// The guard callers put in front of costly texts.
static void BM_isLogLevelEnabled (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (qv_util::isLogLevelEnabled (qv_util::logLevelDebug));
}
BENCHMARK (BM_isLogLevelEnabled);

// One line written to the file (level "off" passes every filter, no flush).
static void BM_logWrittenLine (benchmark::State& state)
{
    auto logger = benchmarkLogger();
    const juce::String message ("Benchmark::run - a written line with a value=42");
    for (auto _ : state)
        qv_util::logAlways (message);
}
BENCHMARK (BM_logWrittenLine)->Threads (1)->Threads (4);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
