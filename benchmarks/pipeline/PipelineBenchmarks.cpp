/*
 * Times the stages of an audio inference pipeline on one synthetic 30 s stereo signal, from single
 * filters and model runs up to a whole request. The signal is built once and shared read-only, so
 * a benchmark whose stage writes into its input takes a fresh copy inside the timed loop.
 * Processors are set up before that loop. Benchmarks that work through the whole signal report
 * seconds of audio per second of measured time, while the two single-segment ones report their
 * time alone.
 */
#include <InferencePipeline.h>
#include <qv_ml/separation/DemucsBackendOnnx.h>
#include <qv_dsp/qv_dsp.h>
#include <qv_ml/qv_ml.h>
#include <qv_sedtools/qv_sedtools.h>
#include <qv_util/qv_util.h>

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
constexpr double rate = 44100.0;
constexpr double seconds = 30.0;

/** 30 s of speech-like stereo: a gliding harmonic tone per channel with pauses. */
const juce::AudioBuffer<float>& chunk()
{
    // Built on the first call and kept until the program ends, so pointers and views into it stay
    // valid in every benchmark. It holds 44100 * 30 = 1,323,000 samples per channel.
    static const auto audio = []
    {
        juce::AudioBuffer<float> b (2, (int) (rate * seconds));

        for (int c = 0; c < 2; ++c)
        {
            double phase = 0.0;

            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                const double t = i / rate;
                // The pitch swings by 10 % at 0.3 Hz: 126 to 154 Hz on channel 0 and 171 to 209 Hz
                // on channel 1, so the two channels are never copies of each other.
                const double f0 = (c == 0 ? 140.0 : 190.0) * (1.0 + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 0.3 * t));
                // The phase is summed sample by sample because the pitch moves: computing it as f0
                // * t would shift the heard frequency away from f0 as t grows.
                phase += 2.0 * juce::MathConstants<double>::pi * f0 / rate;
                // Tone for the first 2.2 s of every 3 s, then 0.8 s of exact zeros, which makes
                // ten pauses in the 30 s.
                const bool voiced = std::fmod (t, 3.0) < 2.2;
                double v = 0.0;

                // Harmonic h has level 1 / h, so the sum cannot exceed 1 + 1/2 + ... + 1/6 = 2.45.
                // Scaled by 0.1 below, a sample stays within 0.245 of zero.
                for (int h = 1; h <= 6; ++h)
                    v += std::sin (h * phase) / h;

                b.setSample (c, i, voiced ? 0.1f * (float) v : 0.0f);
            }
        }

        return b;
    }();

    return audio;
}

// Builds the path only; nothing here checks that the model file is there.
juce::String model (const char* name) { return qv_util::folders::getModelsFolder().getChildFile (name).getFullPathName(); }

// Call this after the timed loop, when the iteration count is final, and only where one iteration
// handles the whole chunk. Three iterations measured at 9 s together give 30 * 3 / 9 = 10 times
// real time.
void realTime (benchmark::State& state)
{
    state.counters["x_real_time"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void BM_SeparationSegmentingStftAndFilters (benchmark::State& state)
{
    qv_ml::DemucsProcessor processor;
    qv_ml::DemucsConfig config;
    config.modelPath = model ("593.ort");
    config.requiredVideoMemoryMb = 2500;
    processor.setup (config);

    for (auto _ : state)
    {
        // The copy gives each iteration the same unprocessed input, and its cost is part of the
        // measured time.
        auto buffer = chunk();
        processor.process (buffer, rate);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    realTime (state);
}

/** One 6 s segment through the back-end: the STFT, its inverse and the model run. */
void BM_SeparationOneSegment (benchmark::State& state)
{
    qv_ml::DemucsBackendOnnx backend;
    qv_ml::DemucsConfig config;
    config.modelPath = model ("593.ort");
    config.useGpu = false;
    backend.setup (config);
    // Planar layout: 6 s * 44100 = 264600 samples of channel 0, then as many of channel 1. In the
    // loop below, index 264601 maps to channel 1, sample 1.
    std::vector<float> segment (2 * 264600);

    for (size_t i = 0; i < segment.size(); ++i)
        segment[i] = chunk().getSample ((int) (i / 264600), (int) (i % 264600));

    for (auto _ : state)
        benchmark::DoNotOptimize (backend.runInference (segment));
}

/** The stand-in separation model's own run on one segment, for comparison: not the worker's cost. */
void BM_SeparationModelRunOnly (benchmark::State& state)
{
    // Comes before the first Ort object, since the C++ wrappers call through the runtime's API
    // table.
    qv_ml::ensureOrtApi();
    // Declared before the session so that it is destroyed after it.
    Ort::Env env (ORT_LOGGING_LEVEL_ERROR, "bench");
    auto session = qv_ml::loadEncryptedONNXModel (model ("593.ort"), env, qv_ml::createSessionOptions ({}));
    const int L = 264600, F = qv_ml::DemucsBackendOnnx::spectralFrames (L);
    // Each vector's size must equal the product of its shape on the next line, or creating the
    // tensor fails. The constant 0.01 stands in for audio, as only the run's duration matters
    // here.
    std::vector<float> wave ((size_t) 2 * L, 0.01f), spec ((size_t) 2 * 2049 * F * 2, 0.01f);
    const int64_t waveShape[] = { 2, L }, specShape[] = { 2, 2049, F, 2 };
    const auto memory = Ort::MemoryInfo::CreateCpu (OrtArenaAllocator, OrtMemTypeDefault);
    // Names and values are matched by position: the wave goes to x_in and the spectrum to xt_in.
    const char* in[] = { "x_in", "xt_in" };
    const char* out[] = { "x_out", "xt_out" };

    for (auto _ : state)
    {
        // These tensors only wrap the vectors' memory without copying it, so the vectors have to
        // outlive each run and making the tensors costs little.
        Ort::Value inputs[] = { Ort::Value::CreateTensor<float> (memory, wave.data(), wave.size(), waveShape, 2),
                                Ort::Value::CreateTensor<float> (memory, spec.data(), spec.size(), specShape, 4) };
        benchmark::DoNotOptimize (session->Run (Ort::RunOptions { nullptr }, in, inputs, 2, out, 2));
    }
}

/** The separation's and the bandwidth extension's linear-phase filters on the 30 s chunk. */
void BM_LinearPhaseFilters (benchmark::State& state)
{
    for (auto _ : state)
    {
        // Both filters get this same buffer one after the other, so it is copied anew to keep one
        // iteration's output out of the next one's input.
        auto buffer = chunk();
        qv_dsp::applyLinearPhaseHighPass (buffer, rate, 20.0, 20.0, 60.0);
        qv_dsp::applyLinearPhaseLowPass (buffer, rate, 19000.0, 257, 80.0);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    realTime (state);
}

/** The crossover at 3 kHz on one channel of the chunk: one transform of 1.35 M points each way. */
void BM_BandwidthCrossover (benchmark::State& state)
{
    // The channel is copied into a vector outside the loop, so the timing covers the crossover
    // alone.
    const std::vector<float> mono (chunk().getReadPointer (0), chunk().getReadPointer (0) + chunk().getNumSamples());

    for (auto _ : state)
        benchmark::DoNotOptimize (qv_ml::bwe::crossoverLowpass (mono, 3000.0f));

    realTime (state);
}

/** The level cap at 3 kHz of one channel against the other: three passes of 1024-point frames. */
void BM_BandwidthLevelCap (benchmark::State& state)
{
    const std::vector<float> left (chunk().getReadPointer (0), chunk().getReadPointer (0) + chunk().getNumSamples());
    const std::vector<float> right (chunk().getReadPointer (1), chunk().getReadPointer (1) + chunk().getNumSamples());

    for (auto _ : state)
        benchmark::DoNotOptimize (qv_ml::bwe::levelCap (left, right, 3000.0f, 6.0f, nullptr));

    realTime (state);
}

/** The expander's gains at 3 kHz on one channel: one transform forward, two or three back. */
void BM_BandwidthExpanderGains (benchmark::State& state)
{
    const std::vector<float> mono (chunk().getReadPointer (0), chunk().getReadPointer (0) + chunk().getNumSamples());

    for (auto _ : state)
        benchmark::DoNotOptimize (qv_ml::bwe::expanderGains (mono, (int) mono.size(), 3000.0f, -24.0f));

    realTime (state);
}

// The processor takes the shared chunk as it is, with no copy, at 44.1 kHz and with both channels.
void BM_Detection (benchmark::State& state)
{
    qv_ml::DetectionModelProcessor processor;
    qv_ml::DetectionModelConfig config;
    config.modelPath = model ("482.onnx");
    processor.setup (config);

    for (auto _ : state)
        benchmark::DoNotOptimize (processor.runInference (chunk(), rate));

    realTime (state);
}

// The audio block is a view that owns no samples. It can be used throughout the loop because the
// chunk behind it is never freed or changed.
void BM_Pitch (benchmark::State& state)
{
    qv_ml::CrepeProcessor processor;
    processor.prepare (model ("826.onnx"));
    const juce::dsp::AudioBlock<const float> block (chunk().getArrayOfReadPointers(), 2, (size_t) chunk().getNumSamples());

    for (auto _ : state)
        benchmark::DoNotOptimize (processor.process (block, rate));

    realTime (state);
}

// Loads its five models from one folder and runs them with DirectML off, so the figures do not
// depend on a graphics adapter.
void BM_Bandwidth (benchmark::State& state)
{
    const auto folder = qv_util::folders::getModelsFolder().getChildFile ("605");
    qv_ml::BandwidthExtensionConfig config;
    config.lowsModelPath = folder.getChildFile ("1.onnx").getFullPathName();
    config.encoderModelPath = folder.getChildFile ("2.onnx").getFullPathName();
    config.decoderModelPath = folder.getChildFile ("3.onnx").getFullPathName();
    config.highsModelPath = folder.getChildFile ("4.onnx").getFullPathName();
    config.mapperModelPath = folder.getChildFile ("5.onnx").getFullPathName();
    config.useDirectML = false;
    qv_ml::BandwidthExtensionProcessor processor;
    processor.setup (config);

    for (auto _ : state)
    {
        auto buffer = chunk();
        benchmark::DoNotOptimize (processor.process (buffer, rate));
    }

    realTime (state);
}

/** One request with every step, Bandwidth on the CPU as this machine has no graphics adapter.
    The first request loads the models; `warm` runs one before the timing, as a worker that
    has served a request before. */
void fullRequest (benchmark::State& state, bool warm)
{
    auto environment = InferencePipeline::defaultEnvironment();
    environment.reportException = nullptr;
    // One pipeline serves all iterations. In the cold variant the first of its two requests
    // includes loading the models and the second does not, so the reported mean covers one of
    // each.
    InferencePipeline pipeline (environment);
    const juce::Array<InferenceStep> steps { InferenceStep::Isolation, InferenceStep::Bandwidth, InferenceStep::Detection, InferenceStep::Pitch };

    // Every call starts with empty outputs, so no request sees an earlier one's results. Only the
    // error is handed back; the warning is dropped.
    const auto request = [&]
    {
        juce::AudioBuffer<float> isolation, bandwidth;
        std::shared_ptr<qv_sedtools::LabelLane> labels;
        juce::Array<float> pitch;
        juce::String error, warning;
        pipeline.runInferencePipeline (chunk(), isolation, bandwidth, labels, pitch, rate, steps, error, warning);
        return error;
    };

    // An error here marks the benchmark as skipped before the loop starts, so no iteration is
    // timed.
    if (warm)
        if (const auto error = request(); error.isNotEmpty())
            state.SkipWithError (error.toRawUTF8());

    for (auto _ : state)
        if (const auto error = request(); error.isNotEmpty())
            state.SkipWithError (error.toRawUTF8());

    realTime (state);
}

void BM_FullRequest (benchmark::State& state) { fullRequest (state, false); }
void BM_FullRequestModelsLoaded (benchmark::State& state) { fullRequest (state, true); }

// Fixed counts replace the library's own search for an iteration count, which keeps the slow
// benchmarks to a known number of passes: three here, or 90 s of audio.
BENCHMARK (BM_SeparationSegmentingStftAndFilters)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_SeparationOneSegment)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_SeparationModelRunOnly)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (BM_LinearPhaseFilters)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_BandwidthCrossover)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_BandwidthLevelCap)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_BandwidthExpanderGains)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_Detection)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_Pitch)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_Bandwidth)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (BM_FullRequest)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (BM_FullRequestModelsLoaded)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace

int main (int argc, char** argv)
{
    // Lives until main returns, so JUCE's message manager exists for the whole run.
    const juce::ScopedJuceInitialiser_GUI juce;
    // With QV_LOG_LEVEL=INFO the steps' own timing lines show where the time goes.
    const auto logger = qv_util::Logger::create ("qv_pipeline_benchmarks");
    // Must come before the run, as it reads flags such as the benchmark filter out of the
    // arguments.
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
