#include <qv_dsp/qv_dsp.h>
#include <qv_util/audio/ProductAudioFormats.h>

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <ebur128.h>
#include <fftw3.h>
#include <soxr.h>

#include "../support/SpeechLikeAudio.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

juce::AudioBuffer<float> speechLike (double seconds, int channels = 2)
{
    return qv_bench::speechLike (seconds, rate, channels, { .pauses = true });
}

const juce::AudioBuffer<float>& chunk()
{
    static const auto audio = speechLike (30.0);
    return audio;
}

void reportRealTime (benchmark::State& state, double audioSecondsPerIteration)
{
    state.counters["x_realtime"] = benchmark::Counter (audioSecondsPerIteration * (double) state.iterations(), benchmark::Counter::kIsRate);
}

// ---- FFT beside FFTW3 --------------------------------------------------------------------

void BM_HalfBinRealFft (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    qv_dsp::HalfBinRealFft fft;
    fft.setSize (n);
    std::vector<float> time ((size_t) n);
    for (int i = 0; i < n; ++i)
        time[(size_t) i] = chunk().getSample (0, i % chunk().getNumSamples());
    std::vector<std::complex<float>> spectrum ((size_t) n / 2);
    for (auto _ : state)
    {
        fft.forward (time.data(), spectrum.data());
        benchmark::DoNotOptimize (spectrum.data());
    }
    state.SetItemsProcessed (state.iterations());
}

void BM_Fftw3RealForward (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    auto* in = fftwf_alloc_real ((size_t) n);
    auto* out = fftwf_alloc_complex ((size_t) n / 2 + 1);
    auto plan = fftwf_plan_dft_r2c_1d (n, in, out, FFTW_MEASURE);
    for (int i = 0; i < n; ++i)
        in[i] = chunk().getSample (0, i % chunk().getNumSamples());
    for (auto _ : state)
    {
        fftwf_execute (plan);
        benchmark::DoNotOptimize (out);
    }
    state.SetItemsProcessed (state.iterations());
    fftwf_destroy_plan (plan);
    fftwf_free (in);
    fftwf_free (out);
}

void BM_MixedRadixComplexFft (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    qv_dsp::MixedRadixFft fft;
    fft.setSize (n);
    std::vector<float> inR ((size_t) n), inI ((size_t) n, 0.0f), outR ((size_t) n), outI ((size_t) n);
    for (int i = 0; i < n; ++i)
        inR[(size_t) i] = chunk().getSample (0, i % chunk().getNumSamples());
    for (auto _ : state)
    {
        fft.forward (inR.data(), inI.data(), outR.data(), outI.data());
        benchmark::DoNotOptimize (outR.data());
    }
    state.SetItemsProcessed (state.iterations());
}

void BM_Fftw3ComplexForward (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    auto* in = fftwf_alloc_complex ((size_t) n);
    auto* out = fftwf_alloc_complex ((size_t) n);
    auto plan = fftwf_plan_dft_1d (n, in, out, FFTW_FORWARD, FFTW_MEASURE);
    for (int i = 0; i < n; ++i)
    {
        in[i][0] = chunk().getSample (0, i % chunk().getNumSamples());
        in[i][1] = 0.0f;
    }
    for (auto _ : state)
    {
        fftwf_execute (plan);
        benchmark::DoNotOptimize (out);
    }
    state.SetItemsProcessed (state.iterations());
    fftwf_destroy_plan (plan);
    fftwf_free (in);
    fftwf_free (out);
}

// The sizes the library uses: the STFT's 512, the low-resolution grid's 4096, the stretcher's
// 6144 and the long convolution's 65536.
// A shared machine swings single runs by a third, FFTW3's included: the fastest of five
// repetitions is the figure to compare.
#define QV_FFT_SIZES                                                                            \
    Arg (512)->Arg (4096)->Arg (6144)->Arg (65536)->Repetitions (5)->ReportAggregatesOnly (true) \
        ->ComputeStatistics ("min", [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); })
BENCHMARK (BM_HalfBinRealFft)->QV_FFT_SIZES;
BENCHMARK (BM_Fftw3RealForward)->QV_FFT_SIZES;
BENCHMARK (BM_MixedRadixComplexFft)->QV_FFT_SIZES;
BENCHMARK (BM_Fftw3ComplexForward)->QV_FFT_SIZES;

/** A forward and an inverse real transform of the sizes the bandwidth step uses: its level
    cap's frames, the lows' windows (a factor of 7) and a whole 30 s block's filters. */
void BM_RealFftRoundTrip (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    qv_dsp::RealFft fft (n);
    std::vector<float> time ((size_t) n);
    for (int i = 0; i < n; ++i)
        time[(size_t) i] = chunk().getSample (0, i % chunk().getNumSamples());
    std::vector<std::complex<float>> spectrum ((size_t) fft.getNumBins());
    for (auto _ : state)
    {
        fft.forward (time.data(), spectrum.data());
        fft.inverse (spectrum.data(), time.data());
        benchmark::DoNotOptimize (time.data());
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_RealFftRoundTrip)->Arg (1024)->Arg (882000)->Arg (1350000)->Unit (benchmark::kMillisecond);

// ---- chunk operations ----------------------------------------------------------------------

/** Mono or stereo (the argument); the channels run side by side, so the time is wall time. */
void BM_LinearPhaseHighPassChunk (benchmark::State& state)
{
    auto audio = chunk();
    audio.setSize ((int) state.range (0), audio.getNumSamples(), true);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto buffer = audio;
        state.ResumeTiming();
        qv_dsp::applyLinearPhaseHighPass (buffer, rate, 20.0, 20.0, 60.0);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTime (state, 30.0);
}
BENCHMARK (BM_LinearPhaseHighPassChunk)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond)->UseRealTime();

/** One channel of a chunk resampled whole, as each request's steps do; the pieces of a long
    buffer run side by side, so the time is wall time. */
void BM_ResampleChunk48To44k1 (benchmark::State& state)
{
    juce::AudioBuffer<float> audio (1, chunk().getNumSamples());
    audio.copyFrom (0, 0, chunk(), 0, 0, audio.getNumSamples());
    juce::AudioBuffer<float> resampled;
    for (auto _ : state)
    {
        qv_dsp::ResamplerWrapper wrapper;
        wrapper.targetOutputLength = qv_dsp::ResamplerWrapper::wholeLength (audio.getNumSamples(), 48000.0, 44100.0);
        wrapper.prepare (48000.0, 44100.0, audio.getNumSamples(), 1);
        wrapper.process (audio, resampled);
        benchmark::DoNotOptimize (resampled.getReadPointer (0));
    }
    reportRealTime (state, 30.0);
}
BENCHMARK (BM_ResampleChunk48To44k1)->Unit (benchmark::kMillisecond)->UseRealTime();

/** A chunk's isolated voice written as a 24-bit file, as the client keeps each answer. */
void BM_SaveChunk24Bit (benchmark::State& state)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qv_dsp_benchmark_chunk.wav");
    juce::AudioBuffer<float> audio (1, chunk().getNumSamples());
    audio.copyFrom (0, 0, chunk(), 0, 0, audio.getNumSamples());
    for (auto _ : state)
        benchmark::DoNotOptimize (qv_dsp::saveAudioFile (file, audio, rate, {}, 24));
    file.deleteFile();
    reportRealTime (state, 30.0);
}
BENCHMARK (BM_SaveChunk24Bit)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_LowResStftChunk (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (qv_dsp::LowResStft::generate (chunk(), (float) rate, 4096, 20.0f));
    reportRealTime (state, 30.0);
}
BENCHMARK (BM_LowResStftChunk)->Unit (benchmark::kMillisecond);

// ---- ten-minute files ------------------------------------------------------------------------

const juce::File& tenMinuteFile()
{
    static const auto file = [] {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qv_dsp_benchmark_10min.wav");
        if (! f.existsAsFile())
        {
            const auto& piece = chunk();
            juce::AudioBuffer<float> audio (2, piece.getNumSamples() * 20);
            for (int k = 0; k < 20; ++k)
                for (int ch = 0; ch < 2; ++ch)
                    audio.copyFrom (ch, k * piece.getNumSamples(), piece, ch, 0, piece.getNumSamples());
            qv_dsp::saveAudioFile (f, audio, rate, {}, 24);
        }
        return f;
    }();
    return file;
}

void BM_LoudnessSummaryTenMinuteFile (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    qv_util::registerProductAudioFormats (formats);
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (tenMinuteFile()));
        benchmark::DoNotOptimize (qv_dsp::LufsInfo::fromReader (*reader, {}));
    }
    reportRealTime (state, 600.0);
}
BENCHMARK (BM_LoudnessSummaryTenMinuteFile)->Unit (benchmark::kMillisecond);

// The library alone on the same audio, for comparison (integrated and range, no file reading).
void BM_Ebur128DirectTenMinutes (benchmark::State& state)
{
    const auto& piece = chunk();
    std::vector<float> interleaved ((size_t) piece.getNumSamples() * 2);
    for (int i = 0; i < piece.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            interleaved[(size_t) (2 * i + ch)] = piece.getSample (ch, i);
    for (auto _ : state)
    {
        auto* st = ebur128_init (2, 48000, EBUR128_MODE_I | EBUR128_MODE_LRA);
        for (int k = 0; k < 20; ++k)
            ebur128_add_frames_float (st, interleaved.data(), (size_t) piece.getNumSamples());
        double value = 0.0;
        ebur128_loudness_global (st, &value);
        ebur128_loudness_range (st, &value);
        benchmark::DoNotOptimize (value);
        ebur128_destroy (&st);
    }
    reportRealTime (state, 600.0);
}
BENCHMARK (BM_Ebur128DirectTenMinutes)->Unit (benchmark::kMillisecond);

void BM_ResampleTenMinutes48To44k1 (benchmark::State& state)
{
    juce::AudioBuffer<float> audio;
    double fileRate = 0.0;
    qv_dsp::loadAudioFile (tenMinuteFile(), audio, fileRate, true);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto buffer = audio;
        state.ResumeTiming();
        qv_dsp::ResamplerWrapper::resampleBuffer (buffer, 48000.0, 44100.0, buffer.getNumSamples() * 44100.0 / 48000.0);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTime (state, 600.0);
}
BENCHMARK (BM_ResampleTenMinutes48To44k1)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_ConvertFileTenMinutes48To44k1 (benchmark::State& state)
{
    const auto output = tenMinuteFile().getSiblingFile ("qv_dsp_benchmark_10min_44k1.wav");
    for (auto _ : state)
        benchmark::DoNotOptimize (qv_dsp::ResamplerWrapper::convertFile (tenMinuteFile(), 44100.0, output));
    output.deleteFile();
    reportRealTime (state, 600.0);
}
BENCHMARK (BM_ConvertFileTenMinutes48To44k1)->Unit (benchmark::kMillisecond)->Iterations (2);

// libsoxr alone, one call per channel at the same quality, for comparison.
void BM_SoxrDirectTenMinutes (benchmark::State& state)
{
    const auto n = (size_t) chunk().getNumSamples() * 20;
    std::vector<double> in (n), out ((size_t) (n * 44100 / 48000 + 1000));
    for (size_t i = 0; i < n; ++i)
        in[i] = chunk().getSample (0, (int) (i % (size_t) chunk().getNumSamples()));
    const auto io = soxr_io_spec (SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const auto quality = soxr_quality_spec (SOXR_VHQ | SOXR_LINEAR_PHASE, 0);
    for (auto _ : state)
        for (int ch = 0; ch < 2; ++ch)
        {
            size_t done = 0;
            soxr_oneshot (48000.0, 44100.0, 1, in.data(), n, nullptr, out.data(), out.size(), &done, &io, &quality, nullptr);
            benchmark::DoNotOptimize (done);
        }
    reportRealTime (state, 600.0);
}
BENCHMARK (BM_SoxrDirectTenMinutes)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tenMinuteFile().deleteFile();
    return 0;
}
