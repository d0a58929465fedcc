// What restoring an hour of analysed audio costs the message thread: 120 chunks with their
// per-slice curves, label lanes and result files, lanes of 1800 regions, from the persisted
// message (parsing included) and from the older stream form.
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processor/controllers/LyrControllerBase.h>

#include <proto/brisquel_state.pb.h>

#include <qv_sedtools/lanes/LabelLane.h>

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
constexpr double rate = 48000.0;
constexpr juce::int64 oneHour = static_cast<juce::int64> (rate) * 3600;
constexpr int slicesPerChunk = 3200; // 30 s and the overlaps, one value per 10 ms

struct Controller : LyrControllerBase
{
};

// The same recording in both stored forms. prepare() fills it once before the benchmarks run, and
// they only read it.
struct Saved
{
    std::string message;
    juce::MemoryBlock stream;
};

Saved& saved()
{
    static Saved s;
    return s;
}

juce::Array<float> curve (float base)
{
    juce::Array<float> values;
    values.resize (slicesPerChunk);
    for (int i = 0; i < slicesPerChunk; ++i)
        values.setUnchecked (i, base + 0.001f * static_cast<float> (i % 97));
    return values;
}

// Builds the recording, fills it and stores it in both forms. The storing comes last, since
// whatever is set after it would be missing from the saved data.
void prepare (Controller& controller)
{
    auto source = Analysable::create ("hour", &controller, {}, nullptr, {});
    source->setFormat (oneHour, rate, 1);
    source->initialiseSectionRegions();
    source->createChunks();

    SectionRegionList lane (source->getEditedRegions (SectionRegionLane::Main));
    // One region every 2 s fills the hour: region 1 is a sibilance from 2.5 to 2.8 s, and the
    // last, 1799, starts at 3598.5 s. The gaps of 1.7 s keep neighbours apart, so there is nothing
    // to merge here.
    for (int i = 0; i < 1800; ++i)
        lane.insert (SectionRegionList::makeNode (SectionRegion (i % 2 == 0 ? &bq_sections::breath : &bq_sections::sibilance),
                                                  { 2.0 * i + 0.5, 2.0 * i + 0.8 }));
    source->setEditedSectionRegions (std::move (lane), SectionRegionLane::Main);

    const auto folder = source->getAnalysisFolder();
    int index = 0;
    for (auto& chunk : source->getChunks())
    {
        // The number makes the file names differ from chunk to chunk, starting at 1.
        const auto name = juce::String (++index);
        auto cache = chunk->lockAnalysisCache();
        cache->rideCurveDb = curve (-3.0f);
        cache->rideUserEditsDb = curve (0.0f);
        cache->mouthNoiseChangeDb = curve (-1.0f);
        cache->mouthNoiseStrengthEdits = curve (0.0f);
        cache->levelChangeDb = curve (0.5f);
        cache->noiseGainEditsDb = curve (0.0f);
        cache->strengthEdits = curve (0.0f);
        cache->pitchValues = curve (120.0f);
        // Only the paths are set; this loop writes no audio to them.
        cache->cleanedVoiceFile = folder.getChildFile ("iso_" + name + ".wav");
        cache->bandwidthExtensionFile = folder.getChildFile ("bwe302_diff_" + name + ".wav");
        cache->inferenceLabels = qv_sedtools::LabelLane::fromJsonString (
            R"({"name":"detection","labels":[{"name":"Breath","start_sec":1.0,"confidence":0.9},)"
            R"({"name":"Speech","start_sec":1.4,"confidence":0.8},{"name":"Silence","start_sec":9.0,"confidence":0.7}]})", {});
        // The labels above take the place of a detection's result, so the chunk is marked as not
        // needing one.
        cache->needsRegionDetection = false;
    }

    // A processed file is present, so a restore starts no copy of the dry audio.
    source->getProcessedFile().replaceWithText ("processed");

    brisquel::AnalysableState state;
    source->toProto (state);
    saved().message = state.SerializeAsString();

    // Writes straight into the saved block, replacing its content. The flush trims the block to
    // the bytes really written, and the size counter of the stream benchmark reads that size.
    juce::MemoryOutputStream stream (saved().stream, false);
    source->serialise (stream);
    stream.flush();
}

void restoreAnHourFromTheMessage (benchmark::State& benchmarkState)
{
    Controller controller;
    for (auto _ : benchmarkState)
    {
        // A new message object for each iteration, so parsing starts from an empty one. It is
        // freed at the end of the loop body, after timing has resumed, and so its release is part
        // of the figure.
        brisquel::AnalysableState state;
        state.ParseFromString (saved().message);
        auto analysable = Analysable::createFromState ("restored", &controller, {}, state, {}, false);
        benchmark::DoNotOptimize (analysable->getChunks().size());

        // Taking down the restored recording is not part of a restore, so it happens while the
        // clock is stopped.
        benchmarkState.PauseTiming();
        analysable = nullptr;
        benchmarkState.ResumeTiming();
    }
    benchmarkState.counters["state MB"] = static_cast<double> (saved().message.size()) / 1.0e6;
}

void restoreAnHourFromTheOlderStream (benchmark::State& benchmarkState)
{
    Controller controller;
    for (auto _ : benchmarkState)
    {
        // Reads the saved block in place, without a copy. A new stream is needed each time because
        // reading moves its position to the end.
        juce::MemoryInputStream stream (saved().stream, false);
        auto analysable = Analysable::create ("restored", &controller, {}, &stream, {});
        benchmark::DoNotOptimize (analysable->getChunks().size());

        benchmarkState.PauseTiming();
        analysable = nullptr;
        benchmarkState.ResumeTiming();
    }
    benchmarkState.counters["state MB"] = static_cast<double> (saved().stream.getSize()) / 1.0e6;
}
/** An hour whose Main lane holds range(0) regions, one after the other, as a session can store
    them: the restore must take time in proportion. range(1) 0: the sections alternate; 1: they
    come in pairs of the same section, which the restore merges. */
void restoreAnHourWithManyRegions (benchmark::State& benchmarkState)
{
    brisquel::AnalysableState stored;
    stored.ParseFromString (saved().message);
    // Both lists from prepare() are removed, so the restored regions come from the entries below
    // alone. Curves, labels and paths stay as they were.
    stored.clear_section_regions();
    stored.clear_edited_section_regions();
    const auto count = benchmarkState.range (0);
    // 4096 regions last about 0.88 s each, and 1,048,576 about 3.4 ms.
    const auto step = 3600.0 / static_cast<double> (count);
    for (juce::int64 i = 0; i < count; ++i)
    {
        auto& entry = *stored.mutable_section_regions()->add_entries();
        // With a shift of 0 the names go Breath, Dynamics, Breath, Dynamics; with 1 they go
        // Breath, Breath, Dynamics, Dynamics.
        entry.mutable_region()->set_section_name ((i >> benchmarkState.range (1)) % 2 == 0 ? "Breath" : "Dynamics");
        entry.set_start_seconds (static_cast<double> (i) * step);
        // The same expression gives the next region's start, so the two times are exactly equal
        // and no rounding gap opens between neighbours.
        entry.set_end_seconds (static_cast<double> (i + 1) * step);
    }
    // Stored once before the loop, so only parsing and restoring are timed.
    const auto message = stored.SerializeAsString();

    Controller controller;
    for (auto _ : benchmarkState)
    {
        brisquel::AnalysableState state;
        state.ParseFromString (message);
        auto analysable = Analysable::createFromState ("restored", &controller, {}, state, {}, false);
        benchmark::DoNotOptimize (analysable->getChunks().size());

        benchmarkState.PauseTiming();
        analysable = nullptr;
        benchmarkState.ResumeTiming();
    }
    // Gives the library the region count as the size against which it fits the growth of the time.
    benchmarkState.SetComplexityN (count);
}
} // namespace

// Five counts, 4096, 16384, 65536, 262144 and 1048576, each with both section patterns, make ten
// runs.
BENCHMARK (restoreAnHourWithManyRegions)
    ->Unit (benchmark::kMillisecond)
    ->ArgsProduct ({ benchmark::CreateRange (1 << 12, 1 << 20, 4), { 0, 1 } })
    ->Complexity();
// The count is fixed at ten. Left to itself, the library repeats until the timed part is long
// enough, and the untimed teardown would lengthen the wait further.
BENCHMARK (restoreAnHourFromTheMessage)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (restoreAnHourFromTheOlderStream)->Unit (benchmark::kMillisecond)->Iterations (10);

int main (int argc, char** argv)
{
    // The caches, presets and settings go to a fresh home, never the user's.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qv_persistence_bench", {});
    home.createDirectory();
    // Set before JUCE starts and before anything asks for a folder in the home directory; the 1
    // replaces the existing value.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        {
            // The controller and the source recording are gone before the first benchmark starts,
            // leaving only the saved bytes.
            Controller controller;
            prepare (controller);
        }

        benchmark::Initialize (&argc, argv);
        // An unknown argument ends in exit code 1 with no benchmark run. There is no early return,
        // so the shutdown and the removal of the temporary home still happen.
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    // Comes after the block above, when JUCE has been shut down and its objects no longer use the
    // folder.
    home.deleteRecursively();
    return result;
}
