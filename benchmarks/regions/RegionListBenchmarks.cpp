/*
 * Measures lookup, overlay and merging on synthetic lanes of back-to-back regions. The lanes are
 * built outside the timed loops, and benchmarks that change a lane work on a copy made in each
 * iteration, so that copy is part of their time.
 */
#include <Brisquel/analysis/regions/SectionRegionList.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <benchmark/benchmark.h>

#include <cmath>

// A lane of an hour of speech: alternating voice and pauses of one to three seconds.
namespace
{
// Lengths cycle through 1, 1.5, 2, 2.5 and 3 s, so 200 regions span 400 s and 2000 span 4000 s.
// Even regions are dynamics and odd ones the given section.
SectionRegionList makeLane (int regions, const ParameterSection& other)
{
    SectionRegionList lane;
    double t = 0.0;
    for (int i = 0; i < regions; ++i)
    {
        const auto length = 1.0 + (i % 5) * 0.5;
        // Appending unchecked is fine here because each region starts exactly where the last one
        // ended, so the lane stays sorted and free of overlaps.
        lane.appendUnchecked (SectionRegionList::makeNode (SectionRegion (i % 2 == 0 ? &bq_sections::dynamics : &other),
                                                           { t, t + length }));
        t += length;
    }
    return lane;
}
} // namespace

static void BM_find (benchmark::State& state)
{
    const auto lane = makeLane ((int) state.range (0), bq_sections::gate);
    const auto end = lane.getLast()->getEnd();
    double t = 0.0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (lane.find (t));
        // Steps through the lane and wraps at its end, so lookups hit early, middle and late
        // regions alike and t stays below the end. A sweep of 200 regions takes about 55 lookups.
        t = std::fmod (t + 7.31, end);
    }
}
BENCHMARK (BM_find)->Arg (200)->Arg (2000);

// Laying a detected lane over an edited one: the bulk path against one insert per node.
static void BM_addOtherInOnePass (benchmark::State& state)
{
    // Both lanes share the same times, so each breath region falls exactly on a gate region of the
    // edited lane.
    const auto detected = makeLane ((int) state.range (0), bq_sections::breath);
    const auto edited = makeLane ((int) state.range (0), bq_sections::gate);
    for (auto _ : state)
    {
        auto lane = edited;
        lane.addOther (detected, juce::StringArray ("Breath"));
        benchmark::DoNotOptimize (lane.size());
    }
    // Only the odd half of the detected lane is breath: 100 items an iteration for 200 regions.
    state.SetItemsProcessed (state.iterations() * state.range (0) / 2);
}
BENCHMARK (BM_addOtherInOnePass)->Arg (200)->Arg (2000);

static void BM_addOtherByRepeatedInsert (benchmark::State& state)
{
    const auto detected = makeLane ((int) state.range (0), bq_sections::breath);
    const auto edited = makeLane ((int) state.range (0), bq_sections::gate);
    for (auto _ : state)
    {
        auto lane = edited;
        detected.forEachNode ([&lane] (const SectionRegionList::Node& node)
                              {
                                  // Sections are told apart by address. The node belongs to the
                                  // detected lane, so a clone is inserted.
                                  if (node.value.section == &bq_sections::breath)
                                      lane.insert (node.clone());
                              });
        benchmark::DoNotOptimize (lane.size());
    }
    state.SetItemsProcessed (state.iterations() * state.range (0) / 2);
}
BENCHMARK (BM_addOtherByRepeatedInsert)->Arg (200)->Arg (2000);

static void BM_mergeAdjacentLabelsWithSameName (benchmark::State& state)
{
    // Passing dynamics as the other section too gives every pair of neighbours the same section,
    // so each boundary is a candidate for merging.
    const auto lane = makeLane ((int) state.range (0), bq_sections::dynamics);
    for (auto _ : state)
    {
        auto copy = lane;
        copy.mergeAdjacentLabelsWithSameName();
        benchmark::DoNotOptimize (copy.size());
    }
}
BENCHMARK (BM_mergeAdjacentLabelsWithSameName)->Arg (2000);

BENCHMARK_MAIN();
