/*
 * Measures plosive detection on synthetic noise with regular low-frequency bursts, both whole and
 * split into its feature, filter and refinement stages. Every benchmark generates its audio before
 * the timed loop, so only the processing counts. The detection and feature benchmarks also report
 * how many seconds of audio they handle per second of measured time.
 */
#include <Brisquel/processing/plosive/PlosiveDetection.h>
#include <Brisquel/processing/plosive/PlosiveFilters.h>
#include <Brisquel/processing/plosive/PlosiveModelInstance.h>
#include <Brisquel/processing/plosive/SignalAnalysis.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
constexpr double sampleRate = 48000.0;

// Noise with a syllable-like level wobble and a 60 Hz burst every 1.3 s, so that the
// regressor and the refinement have work to do.
std::vector<float> speechLikeAudio (double seconds)
{
    // The fixed seed makes the noise identical in every benchmark and every run of the same build,
    // so timings stay comparable.
    std::mt19937 random (11);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> x (static_cast<size_t> (seconds * sampleRate));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const auto t = static_cast<double> (i) / sampleRate;
        // Moves between 0.05 and 0.95 four times a second, so the noise peaks between 0.005 and
        // 0.095.
        const auto wobble = 0.5 + 0.45 * std::sin (2.0 * 3.14159265358979 * 4.0 * t);
        auto v = static_cast<float> (0.1 * wobble) * uniform (random);
        const auto sincePop = std::fmod (t, 1.3);
        // The burst starts at sin (0) = 0, without a step, peaks near 0.4 after about 4 ms and has
        // decayed to exp (-3), or 5 %, when it is cut at 60 ms. In 30 s there are 24 bursts, at 0,
        // 1.3, 2.6 s and so on.
        if (sincePop < 0.06)
            v += static_cast<float> (0.5 * std::exp (-sincePop / 0.02) * std::sin (2.0 * 3.14159265358979 * 60.0 * sincePop));
        x[i] = v;
    }
    return x;
}

// The model is fetched ahead of the loop, so any cost of getting it is left out. Ten iterations of
// 30 s measured at 6 s give a factor of 50.
void detectOver (benchmark::State& state, double seconds)
{
    const auto audio = speechLikeAudio (seconds);
    const auto& model = plosive::getModel();
    for (auto _ : state)
    {
        auto d = plosive::detect (audio.data(), audio.size(), sampleRate, model, {}, true);
        benchmark::DoNotOptimize (d.gainDb.data());
    }
    state.counters["realtime_factor"] = benchmark::Counter (seconds * static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PlosiveDetection30sChunk (benchmark::State& state) { detectOver (state, 30.0); }
// 600 s at 48 kHz are 28.8 million floats, about 115 MB of input.
void BM_PlosiveDetection10MinuteFile (benchmark::State& state) { detectOver (state, 600.0); }

void BM_PlosiveFeatures30sChunk (benchmark::State& state)
{
    const auto audio = speechLikeAudio (30.0);
    for (auto _ : state)
    {
        auto f = plosive::extractFeatures (audio.data(), audio.size(), sampleRate);
        benchmark::DoNotOptimize (f.data());
    }
    state.counters["realtime_factor"] = benchmark::Counter (30.0 * static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}

// The window measures' three cascades that are not band-passes of one shape (low-pass band,
// onset band, asymmetry low-pass), zero-phase over one 62 s window.
void BM_PlosiveLoneCascades62sWindow (benchmark::State& state)
{
    const auto audio = speechLikeAudio (62.0);
    const std::vector<plosive::Sections> cascades { plosive::designLowpassFilter (4, 80.0, sampleRate),
                                                    plosive::designBandFilter (4, 2000.0, 8000.0, sampleRate),
                                                    plosive::designLowpassFilter (2, 120.0, sampleRate) };
    // Sized in full before the pointers below are taken; growing this vector later would leave
    // them dangling. Each cascade has one output, and the outputs are reused by all iterations.
    std::vector<plosive::WindowArray> filtered (cascades.size());
    std::vector<plosive::WindowArray*> outputs;
    for (auto& f : filtered)
        outputs.push_back (&f);
    for (auto _ : state)
    {
        plosive::sosFiltFiltSideBySide (cascades, std::span<const float> (audio), outputs);
        benchmark::DoNotOptimize (filtered.front().data());
    }
}

// The refinement's frame levels (and its pass over them) for a 30 s chunk.
void BM_PlosiveRefinementLimit30sChunk (benchmark::State& state)
{
    const auto audio = speechLikeAudio (30.0);
    // One gain per whole frame, a partial last frame being dropped by the integer division: a hop
    // of 480 samples would give 3000 entries. Each frame carries the same 6 dB reduction.
    const std::vector<float> gainDb (audio.size() / static_cast<size_t> (plosive::frameHopSize (sampleRate)), -6.0f);
    for (auto _ : state)
    {
        auto limit = plosive::computeRefinementLimit (audio.data(), audio.size(), sampleRate, gainDb);
        benchmark::DoNotOptimize (limit.data());
    }
}
} // namespace

BENCHMARK (BM_PlosiveLoneCascades62sWindow)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlosiveRefinementLimit30sChunk)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlosiveDetection30sChunk)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlosiveFeatures30sChunk)->Unit (benchmark::kMillisecond);
// A single pass, because the input is twenty times as long as the 30 s chunk.
BENCHMARK (BM_PlosiveDetection10MinuteFile)->Unit (benchmark::kMillisecond)->Iterations (1);

BENCHMARK_MAIN();
