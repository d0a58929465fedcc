// What an hour of audio costs the message thread: creating its analysis (chunks, regions,
// the start of the background copy) and a parameter change that re-queues every chunk.
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processor/controllers/LyrControllerBase.h>

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
constexpr double rate = 48000.0;
constexpr juce::int64 oneHour = static_cast<juce::int64> (rate) * 3600;

struct Controller : LyrControllerBase
{
};

// A 16-bit mono WAV of one hour of silence, written as a sparse file so that making it is quick.
juce::File makeHourFile (const juce::File& folder)
{
    const auto file = folder.getChildFile ("hour.wav");
    const auto dataBytes = static_cast<juce::uint32> (oneHour * 2);
    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    header.writeInt (static_cast<int> (36 + dataBytes));
    header.write ("WAVEfmt ", 8);
    header.writeInt (16);
    header.writeShort (1);
    header.writeShort (1);
    header.writeInt (static_cast<int> (rate));
    header.writeInt (static_cast<int> (rate) * 2);
    header.writeShort (2);
    header.writeShort (16);
    header.write ("data", 4);
    header.writeInt (static_cast<int> (dataBytes));
    file.replaceWithData (header.getData(), header.getDataSize());
    if (::truncate (file.getFullPathName().toRawUTF8(), static_cast<off_t> (44 + dataBytes)) != 0)
        return {};
    return file;
}

juce::File& hourFile()
{
    static juce::File file;
    return file;
}

void createAnalysableOfAnHour (benchmark::State& state)
{
    Controller controller;
    for (auto _ : state)
    {
        auto analysable = Analysable::create ("hour", &controller, hourFile(), nullptr, {});
        benchmark::DoNotOptimize (analysable->getChunks().size());

        state.PauseTiming();
        analysable = nullptr; // stops the background copy and deletes the cache
        state.ResumeTiming();
    }
    state.counters["chunks"] = static_cast<double> (oneHour / (static_cast<juce::int64> (rate) * 30));
}

void parameterChangeWithRequeue (benchmark::State& state)
{
    Controller controller;
    auto analysable = Analysable::create ("hour", &controller, hourFile(), nullptr, {});
    float value = 0.1f;
    for (auto _ : state)
    {
        value = value > 0.8f ? 0.1f : value + 0.01f;
        analysable->setParameterValue (bq_params::sibilanceAmount, value, ParameterChangeSource::user);
    }
    analysable = nullptr;
}
} // namespace

BENCHMARK (createAnalysableOfAnHour)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (parameterChangeWithRequeue)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    // The caches, presets and settings go to a fresh home, never the user's.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qv_analysis_bench", {});
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        hourFile() = makeHourFile (home);

        benchmark::Initialize (&argc, argv);
        if (hourFile() == juce::File() || benchmark::ReportUnrecognizedArguments (argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    home.deleteRecursively();
    return result;
}
