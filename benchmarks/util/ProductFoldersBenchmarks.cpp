#include <qv_util/files/ProductFolders.h>

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

// A stored path of many missing folders below a real one, as a damaged or hostile analysis
// record holds one per chunk: the check must cost time in proportion to the path's depth.
static void BM_isInsideOfAPathOfMissingFolders (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto path = folder.getFullPathName();
    for (int i = 0; i < state.range (0); ++i)
        path << "/d";
    const juce::File file (path + "/overlap.wav");

    for (auto _ : state)
        benchmark::DoNotOptimize (qv_util::folders::isInside (file, folder));

    state.SetComplexityN (state.range (0));
}
BENCHMARK (BM_isInsideOfAPathOfMissingFolders)->Arg (250)->Arg (500)->Arg (1000)->Arg (2000)->Complexity();

// The same depth of folders that exist.
static void BM_isInsideOfAPathOfExistingFolders (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("bench-deep-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
    auto path = folder.getFullPathName();
    for (int i = 0; i < state.range (0); ++i)
        path << "/d";
    const juce::File deepest (path);
    deepest.createDirectory();
    const auto file = deepest.getChildFile ("overlap.wav");

    for (auto _ : state)
        benchmark::DoNotOptimize (qv_util::folders::isInside (file, folder));

    state.SetComplexityN (state.range (0));
    folder.deleteRecursively();
}
BENCHMARK (BM_isInsideOfAPathOfExistingFolders)->Arg (250)->Arg (500)->Arg (1000)->Arg (2000)->Complexity();
