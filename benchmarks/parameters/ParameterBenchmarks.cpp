/*
 * Times three small parameter operations with no recording or editor behind them. The tree from
 * makeDefaultTree() is what the first benchmark measures, and in the second it is the store that
 * the audibility checks read through a getter. The value texts need no tree and run on plain
 * numbers.
 */
#include <Brisquel/parameters/ParameterValueTexts.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/state/SectionAudibility.h>

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The costs that the processing and the views pay per chunk or per repaint: building a
// tree of every default, asking every section whether it is heard, and value texts.

namespace
{
juce::ValueTree makeDefaultTree()
{
    juce::ValueTree tree ("Analysable");
    for (const auto* p : AnalysableParameter::getAll())
        tree.setProperty (p->getId(), p->getDefaultValue(), nullptr);
    return tree;
}

void defaultTreeOfEveryParameter (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (makeDefaultTree());
    // Shown beside the time, so the cost per parameter can be worked out when the number of
    // parameters changes.
    state.counters["parameters"] = AnalysableParameter::getAll().size();
}
BENCHMARK (defaultTreeOfEveryParameter);

void audibilityOfEverySection (benchmark::State& state)
{
    auto tree = makeDefaultTree();
    tree.setProperty ("ListenModeActiveSection", state.range (0) == 0 ? "" : "BreathsSibilantsPops", nullptr);
    // Holds the tree by reference and answers with the parameter's default when a property is
    // absent.
    const ParameterGetter getter = [&tree] (const AnalysableParameter& p)
    { return tree.getProperty (p.getId(), p.getDefaultValue()); };

    for (auto _ : state)
    {
        // The results are added up so that the compiler cannot drop any of the calls.
        int audible = isPopsAudible (getter) ? 1 : 0;
        for (const auto* section : ParameterSection::getAll())
            audible += isSectionAudible (*section, getter) ? 1 : 0;
        benchmark::DoNotOptimize (audible);
    }
}
BENCHMARK (audibilityOfEverySection)->Arg (0)->Arg (1);

void valueTexts (benchmark::State& state)
{
    double value = -59.0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (decibelOrMinusInfValueToText (value));
        benchmark::DoNotOptimize (millisecondsOrSecondsValueToText (value * -20.0));
        // Climbs from -59 in steps of 0.1 and starts over once it is no longer negative. The
        // second text therefore sees values from 1180 (-59 * -20) down to about 0.
        value = value < 0.0 ? value + 0.1 : -59.0;
    }
}
BENCHMARK (valueTexts);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
