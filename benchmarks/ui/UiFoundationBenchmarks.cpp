#include <Brisquel/ui/theme/motion/AnimatedValue.h>
#include <Brisquel/ui/theme/motion/Animator.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <random>
#include <vector>

// What the editor pays per display frame while things move, and per repaint of a view
// full of numbers: one animator frame over 50 running glides, and 10,000 value texts.

namespace
{
void animatorFrameWith50Glides (benchmark::State& state)
{
    bq2::motion::Animator animator { bq2::motion::FrameSourceFactory {} };
    animator.setClock (0.0);
    float sink = 0.0f;
    std::vector<std::unique_ptr<bq2::motion::AnimatedValue>> values;
    for (int i = 0; i < 50; ++i)
        values.push_back (std::make_unique<bq2::motion::AnimatedValue> (animator, 0.0f, [&sink] (float x) { sink += x; }));

    // Glides far longer than the run, so that every frame moves all 50 of them.
    for (auto& v : values)
        v->animateTo (1.0f, 1.0e9);

    for (auto _ : state)
        animator.advanceClock (1.0 / 60.0);

    benchmark::DoNotOptimize (sink);
    state.counters["glides"] = static_cast<double> (values.size());
    state.counters["frames/s"] = benchmark::Counter (static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK (animatorFrameWith50Glides);

/** 10,000 values of the kinds the views show: levels, percentages, frequencies, times. */
void format10000Values (benchmark::State& state)
{
    std::mt19937 random (20261227);
    std::uniform_real_distribution<double> db (-70.0, 12.0), hz (20.0, 20000.0), ms (0.0, 3000.0), s (0.0, 4000.0);
    std::vector<double> levels, frequencies, times, seconds;
    for (int i = 0; i < 2500; ++i)
    {
        levels.push_back (db (random));
        frequencies.push_back (hz (random));
        times.push_back (ms (random));
        seconds.push_back (s (random));
    }

    size_t characters = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 2500; ++i)
        {
            characters += static_cast<size_t> (bq2::widgets::formatDbRange (levels[(size_t) i], -59.9).length());
            characters += static_cast<size_t> (bq2::widgets::formatHz (frequencies[(size_t) i]).length());
            characters += static_cast<size_t> (bq2::widgets::formatSeconds (times[(size_t) i]).length());
            characters += static_cast<size_t> (bq2::widgets::formatTimecode (seconds[(size_t) i]).length());
        }
    }
    benchmark::DoNotOptimize (characters);
    state.counters["values/s"] = benchmark::Counter (10000.0 * static_cast<double> (state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK (format10000Values)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
