// The audio-thread side of the analysers: the frequency analyser's pushSample and one FFT
// frame (window, transform, 120 bands), and the envelope analysers' pushBlock (the component's
// own and the audio-side processor's).
//   build/benchmarks/qv_gui_benchmarks --benchmark_filter=Analy
#include <qv_gui/qv_gui.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using namespace qv_gui;

float testTone (int i)
{
    return 0.5f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) i / 48000.0f);
}

// Per sample, with the FFT thread taking blocks as it would (a copy every 819 samples when free).
void BM_FrequencyAnalyserPushSample (benchmark::State& state)
{
    FrequencyAnalyzerComponent analyser;
    int i = 0;
    for (auto _ : state)
        analyser.pushSample (testTone (i++));
    state.SetItemsProcessed (state.iterations());
    state.counters["x real-time"] = benchmark::Counter ((double) state.iterations() / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_FrequencyAnalyserPushSample);

void BM_FrequencyAnalyserFftFrame (benchmark::State& state)
{
    FrequencyAnalyzerComponent analyser;
    analyser.stopAnalysis();
    for (int i = 0; i <= FrequencyAnalyzerComponent::fftSize; ++i)
        analyser.pushSample (testTone (i));
    for (auto _ : state)
    {
        analyser.clearFFTData();
        analyser.computeBands();
        benchmark::DoNotOptimize (analyser.getBandLevel (40));
    }
}
BENCHMARK (BM_FrequencyAnalyserFftFrame)->Unit (benchmark::kMicrosecond);

void BM_EnvelopeAnalyserPushBlock512 (benchmark::State& state)
{
    EnvelopeAnalyzerComponent analyser;
    analyser.setSize (1000, 100);
    analyser.setSampleRate (48000.0);
    std::vector<float> left (512), right (512);
    for (int i = 0; i < 512; ++i)
        left[(size_t) i] = right[(size_t) i] = testTone (i);
    const float* channels[] = { left.data(), right.data() };
    for (auto _ : state)
        analyser.pushBlock (channels, 2, 0, 512);
    state.counters["x real-time"] = benchmark::Counter ((double) state.iterations() * 512.0 / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_EnvelopeAnalyserPushBlock512);

// The processor of the history views: 1000 columns over 8 minutes, about 23 values a second.
void BM_EnvelopeAnalyserProcessorPushBlock512 (benchmark::State& state)
{
    EnvelopeAnalyzerProcessor processor;
    processor.prepare ({ 48000.0, 512, 2 });
    processor.setNumValues (1000);
    processor.setScale (1.0f);
    std::vector<float> left (512), right (512);
    for (int i = 0; i < 512; ++i)
        left[(size_t) i] = right[(size_t) i] = testTone (i);
    const float* channels[] = { left.data(), right.data() };
    const juce::dsp::AudioBlock<const float> block (channels, 2, 512);
    for (auto _ : state)
        processor.pushBlock (block);
    state.counters["x real-time"] = benchmark::Counter ((double) state.iterations() * 512.0 / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_EnvelopeAnalyserProcessorPushBlock512);
} // namespace
