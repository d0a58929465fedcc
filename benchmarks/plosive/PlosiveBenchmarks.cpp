#include <Brisquel/processing/plosive/PlosiveDetection.h>
#include <Brisquel/processing/plosive/PlosiveModelInstance.h>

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
    std::mt19937 random (11);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> x (static_cast<size_t> (seconds * sampleRate));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const auto t = static_cast<double> (i) / sampleRate;
        const auto wobble = 0.5 + 0.45 * std::sin (2.0 * 3.14159265358979 * 4.0 * t);
        auto v = static_cast<float> (0.1 * wobble) * uniform (random);
        const auto sincePop = std::fmod (t, 1.3);
        if (sincePop < 0.06)
            v += static_cast<float> (0.5 * std::exp (-sincePop / 0.02) * std::sin (2.0 * 3.14159265358979 * 60.0 * sincePop));
        x[i] = v;
    }
    return x;
}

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
} // namespace

BENCHMARK (BM_PlosiveDetection30sChunk)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlosiveFeatures30sChunk)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlosiveDetection10MinuteFile)->Unit (benchmark::kMillisecond)->Iterations (1);

BENCHMARK_MAIN();
