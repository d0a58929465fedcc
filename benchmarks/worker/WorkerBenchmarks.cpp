// Model loading of every stand-in model, the separation STFT at its segment sizes, and whole
// requests through the worker's pipeline.
#include <InferencePipeline.h>
#include <ModelMaker.h>
#include <qv_dsp/qv_dsp.h>
#include <qv_ml/qv_ml.h>
#include <qv_sedtools/qv_sedtools.h>

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <random>

namespace
{
// Writes the model bytes into a temporary folder of its own, then times how long
// loadEncryptedONNXModel takes to build a session from them. Both variants go through the same
// loader, so the gap between their results is the cost of the enciphered form.
void loadModel (benchmark::State& state, const std::string& bytes, bool enciphered)
{
    const auto folder = juce::File::createTempFile ("qv_worker_bench");
    folder.createDirectory();
    const auto plain = folder.getChildFile ("model.onnx");
    plain.replaceWithData (bytes.data(), bytes.size());
    const auto file = enciphered ? folder.getChildFile ("model.enc") : plain;

    if (enciphered && ! qv_ml::ModelEncryption::encryptFile (plain, file))
    {
        state.SkipWithError ("could not encipher the model");
        return;
    }

    // The environment and options are built once, outside the timing, and outlive every session
    // made from them. The session is local to the loop body, so its destruction is timed along
    // with its creation.
    Ort::Env env (ORT_LOGGING_LEVEL_ERROR, "worker-benchmarks");
    const auto options = qv_ml::createSessionOptions ({});

    for (auto _ : state)
    {
        auto session = qv_ml::loadEncryptedONNXModel (file.getFullPathName(), env, options);
        if (session == nullptr)
            state.SkipWithError ("the model did not load");
        benchmark::DoNotOptimize (session);
    }

    // Size of the plain model, reported for the enciphered variant too, so both rows of a model
    // show the same number.
    state.counters["bytes"] = (double) bytes.size();
    folder.deleteRecursively();
}

void registerModelBenchmarks()
{
    // Registers two benchmarks per model, named by its relative path and ending in "/plain" or
    // "/enciphered". They run long after this loop has ended and the model list is gone, so the
    // lambda must hold its own copy of the bytes.
    for (const auto& model : qv_model_maker::makeAllModels())
        for (bool enciphered : { false, true })
            benchmark::RegisterBenchmark (("LoadModel/" + model.relativePath + (enciphered ? "/enciphered" : "/plain")).c_str(),
                                          [bytes = model.bytes, enciphered] (benchmark::State& s) { loadModel (s, bytes, enciphered); })
                ->Unit (benchmark::kMillisecond);
}

// Fills both channels with different noise. The fixed seed gives the same samples on every run,
// which keeps timings comparable.
void fillNoise (qv_ml::Stft& stft)
{
    std::mt19937 random (1);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    for (Eigen::Index t = 0; t < stft.signal.dimension (1); ++t)
        for (int c = 0; c < 2; ++c)
            stft.signal (c, t) = uniform (random);
}

// Must be called after the timed loop, when the iteration count is final. kIsRate divides the
// value by the measured time: 264600 samples are 6 s of audio, so 10 iterations taking 0.5 s give
// 60 / 0.5 = 120 times real time.
void reportRealTime (benchmark::State& state, int samples)
{
    // Seconds of stereo audio at 44100 Hz transformed per second.
    state.counters["x_real_time"] = benchmark::Counter ((double) samples / 44100.0 * (double) state.iterations(),
                                                        benchmark::Counter::kIsRate);
}

void StftForward (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    qv_ml::Stft stft (n);
    fillNoise (stft);

    for (auto _ : state)
    {
        stft.forward();
        benchmark::DoNotOptimize (stft.spectrum.data());
    }

    reportRealTime (state, n);
}

void StftInverse (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    qv_ml::Stft stft (n);
    fillNoise (stft);
    // The inverse needs a filled spectrum, so one forward transform prepares it before timing
    // starts.
    stft.forward();

    for (auto _ : state)
    {
        stft.inverse();
        benchmark::DoNotOptimize (stft.signal.data());
    }

    reportRealTime (state, n);
}

/** The separation model's spectrum tensor, row-major [2, 2049, frames, 2], copied element by
    element from the transform's own spectrum: the way the back-end filled it before the
    transform wrote that layout itself. */
void copyToModelLayout (const qv_ml::Stft& stft, std::vector<float>& out)
{
    const int bins = stft.binCount, frames = stft.frameCount;
    for (int c = 0; c < 2; ++c)
        for (int b = 0; b < bins; ++b)
            for (int f = 0; f < frames; ++f)
            {
                const auto v = stft.spectrum (c, b, f);
                // Channel is the slowest index, then bin, then frame, with real and imaginary
                // parts side by side. For c = 1, b = 0, f = 0 the offset is bins * frames * 2,
                // exactly halfway through the buffer.
                auto* part = out.data() + (((size_t) (c * bins + b) * (size_t) frames) + (size_t) f) * 2;
                part[0] = v.real();
                part[1] = v.imag();
            }
}

/** Range 1: 0 fills through the transform's spectrum, 1 the model layout directly.
    Range 2: 1 for a dual-mono segment (a mono recording). */
void SeparationTransformsInModelLayout (benchmark::State& state)
{
    const bool direct = state.range (1) != 0, dualMono = state.range (2) != 0;
    qv_ml::Stft stft (268288);
    fillNoise (stft);
    if (dualMono)
        for (Eigen::Index t = 0; t < stft.signal.dimension (1); ++t)
            stft.signal (1, t) = stft.signal (0, t);
    // Two channels of bins * frames complex values, two floats apiece. The leading size_t makes
    // the whole product run in that type. Allocated once, so neither variant pays for it in the
    // loop.
    std::vector<float> layout ((size_t) 2 * stft.binCount * stft.frameCount * 2);

    for (auto _ : state)
    {
        if (direct)
        {
            stft.forwardInto (layout.data());
            stft.inverseFrom (layout.data());
        }
        else
        {
            // The path through the spectrum pays for two element-wise copies per iteration, one
            // out to the model layout and one back, in addition to the two transforms.
            stft.forward();
            copyToModelLayout (stft, layout);
            const int bins = stft.binCount, frames = stft.frameCount;
            for (int c = 0; c < 2; ++c)
                for (int b = 0; b < bins; ++b)
                    for (int f = 0; f < frames; ++f)
                    {
                        // This offset has to match the one in copyToModelLayout, or values would
                        // return to the wrong bin or frame.
                        const auto* part = layout.data() + (((size_t) (c * bins + b) * (size_t) frames) + (size_t) f) * 2;
                        stft.spectrum (c, b, f) = { part[0], part[1] };
                    }
            stft.inverse();
        }
        benchmark::DoNotOptimize (stft.signal.data());
    }

    // Counts the 6 s segment rather than the 268288 samples transformed, since the 3688 extra
    // samples are padding and carry no new audio.
    reportRealTime (state, 264600);
}

/** The separation's resampling of a 32 s request, 48 -> 44.1 kHz. Range 0: 0 through one
    resampler over all channels (as before), 1 through resampleInPlace. Range 1: 1 for a
    dual-mono request. */
void SeparationResampling (benchmark::State& state)
{
    const bool inPlace = state.range (0) != 0, dualMono = state.range (1) != 0;
    juce::AudioBuffer<float> request (2, 32 * 48000);
    std::mt19937 random (3);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < request.getNumSamples(); ++i)
            request.setSample (c, i, uniform (random));
    if (dualMono)
        request.copyFrom (1, 0, request, 0, 0, request.getNumSamples());

    for (auto _ : state)
    {
        // Resampling changes the buffer, so every iteration starts from a fresh copy at 48 kHz.
        // The copy is timed in both variants and adds the same cost to each.
        auto work = request;
        if (inPlace)
        {
            qv_ml::resampleInPlace (work, 48000.0, 44100.0, std::nullopt);
        }
        else
        {
            // Construction and prepare are part of the timing here. The whole request goes through
            // as a single block of 1,536,000 samples per channel.
            qv_dsp::ResamplerWrapper resampler;
            resampler.prepare (48000.0, 44100.0, work.getNumSamples(), work.getNumChannels());
            resampler.process (work);
        }
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }
}

/** One 32 s stereo request at 48 kHz through the worker's pipeline with the stand-in models,
    as the program sends it for a chunk. Range 0: 0 detection, 1 pitch, 2 detection and pitch,
    3 isolation, detection and pitch, 4 bandwidth alone, 5 every step (a chunk of a recording
    with the bandwidth step on). The models are loaded before the timing starts. */
void InferenceRequest (benchmark::State& state)
{
    static const juce::Array<InferenceStep> requests[] = { { InferenceStep::Detection },
                                                           { InferenceStep::Pitch },
                                                           { InferenceStep::Detection, InferenceStep::Pitch },
                                                           { InferenceStep::Isolation, InferenceStep::Detection, InferenceStep::Pitch },
                                                           { InferenceStep::Bandwidth },
                                                           { InferenceStep::Isolation, InferenceStep::Bandwidth, InferenceStep::Detection,
                                                             InferenceStep::Pitch } };
    // The argument indexes the table directly, without a range check. The registration's
    // DenseRange (0, 5) has to stay in step with the six entries when one is added or removed.
    const auto& steps = requests[state.range (0)];
    const auto folder = juce::File::createTempFile ("qv_worker_bench_models");

    if (! qv_model_maker::writeAllModels (folder.getFullPathName().toStdString()))
    {
        state.SkipWithError ("could not write the stand-in models");
        return;
    }

    juce::AudioBuffer<float> request (2, 32 * 48000);
    std::mt19937 random (5);
    std::uniform_real_distribution<float> uniform (-0.3f, 0.3f);
    // Noise under a slow swell: the factor moves between 0 and 1 about every 8976 samples, some
    // five times a second at 48 kHz. Adding c shifts the second channel's swell by one radian, so
    // the channels differ in level as well as in samples.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < request.getNumSamples(); ++i)
            request.setSample (c, i, uniform (random) * (float) (0.5 + 0.5 * std::sin (i * 0.0007 + c)));

    InferencePipeline pipeline ({ folder, {}, [] { return std::optional<uint64_t> (6000); }, {}, 60000 });
    juce::AudioBuffer<float> isolation, bandwidth;
    std::shared_ptr<qv_sedtools::LabelLane> labels;
    juce::Array<float> pitch;
    juce::String error, warning;
    // Captures by reference, so the warm-up call and the timed calls share one pipeline and reuse
    // the same output objects.
    const auto runOnce = [&]
    { pipeline.runInferencePipeline (request, isolation, bandwidth, labels, pitch, 48000.0, steps, error, warning); };
    runOnce();

    // There is no return here: after SkipWithError the timed loop runs zero times, and control
    // still reaches the removal of the model folder.
    if (error.isNotEmpty())
        state.SkipWithError (error.toRawUTF8());

    for (auto _ : state)
    {
        runOnce();
        benchmark::DoNotOptimize (pitch.size());
    }

    folder.deleteRecursively();
}

// 264600: the separation segment (6 s at 44100 Hz); 268288: the same reflect-padded.
BENCHMARK (StftForward)->Arg (264600)->Arg (268288)->Unit (benchmark::kMillisecond);
BENCHMARK (StftInverse)->Arg (264600)->Arg (268288)->Unit (benchmark::kMillisecond);
BENCHMARK (SeparationResampling)->ArgsProduct ({ { 0, 1 }, { 0, 1 } })->ArgNames ({ "in_place", "dual_mono" })->Unit (benchmark::kMillisecond);
// The order of the lists fixes the argument indices: direct is range 1 and dual_mono is range 2.
// One length times two times two gives four cases.
BENCHMARK (SeparationTransformsInModelLayout)
    ->ArgsProduct ({ { 268288 }, { 0, 1 }, { 0, 1 } })
    ->ArgNames ({ "length", "direct", "dual_mono" })
    ->Unit (benchmark::kMillisecond);
// Judged by wall clock, because the default CPU time covers just the calling thread and would miss
// work done on others.
BENCHMARK (InferenceRequest)->DenseRange (0, 5)->ArgName ("request")->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace

// The JUCE initialiser comes first and is destroyed last, so it spans all benchmarks. Model
// benchmarks are registered at run time and must exist before RunSpecifiedBenchmarks; the models
// are therefore generated at every start, even when a filter selects none of them.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    registerModelBenchmarks();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
