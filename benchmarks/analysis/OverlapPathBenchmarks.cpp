#include <Brisquel/analysis/model/AnalysisOverlapData.h>

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

// A restored analysis asks for every chunk whether its stored overlap file lies inside the cache
// folder; a hostile record's path may be as deep as a path can be. The answer must cost time
// in proportion to the depth, for folders that exist and for folders that do not.
static void overlapPathInsideTheCache (benchmark::State& state, bool existing)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("bench-overlap-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
    folder.createDirectory();
    auto path = folder.getFullPathName();
    for (int i = 0; i < state.range (0); ++i)
        path << "/d";
    const juce::File deepest (path);
    if (existing)
        deepest.createDirectory();
    const auto file = deepest.getChildFile ("overlap.wav");

    for (auto _ : state)
        benchmark::DoNotOptimize (analysis_files::isInside (file, folder));

    state.SetComplexityN (state.range (0));
    folder.deleteRecursively();
}
BENCHMARK_CAPTURE (overlapPathInsideTheCache, missingFolders, false)->Arg (250)->Arg (500)->Arg (1000)->Arg (2000)->Complexity();
BENCHMARK_CAPTURE (overlapPathInsideTheCache, existingFolders, true)->Arg (250)->Arg (500)->Arg (1000)->Arg (2000)->Complexity();
