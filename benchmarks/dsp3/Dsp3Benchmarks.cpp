#include <qv_dsp/qv_dsp.h>

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "../support/SpeechLikeAudio.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
const juce::dsp::ProcessSpec spec { rate, (juce::uint32) blockSize, 2 };

juce::AudioBuffer<float> speechLike (double seconds, int channels = 2)
{
    return qv_bench::speechLike (seconds, rate, channels, { .clicks = true });
}

const juce::AudioBuffer<float>& chunk()
{
    static const auto audio = speechLike (30.0);
    return audio;
}

const juce::AudioBuffer<float>& monoChunk()
{
    static const auto audio = speechLike (30.0, 1);
    return audio;
}

void reportRealTime (benchmark::State& state, double audioSecondsPerIteration)
{
    state.counters["x_realtime"] = benchmark::Counter (audioSecondsPerIteration * (double) state.iterations(), benchmark::Counter::kIsRate);
}

template <typename Process>
void runBlocks (benchmark::State& state, Process&& process)
{
    auto audio = speechLike (2.0);
    int start = 0;
    for (auto _ : state)
    {
        if (start + blockSize > audio.getNumSamples())
            start = 0;
        auto block = juce::dsp::AudioBlock<float> (audio).getSubBlock ((size_t) start, blockSize);
        process (block);
        benchmark::ClobberMemory();
        start += blockSize;
    }
    reportRealTime (state, blockSize / rate);
}

// ---- Real-time helpers, per 512-sample stereo block ---------------------------------------

void BM_FrequencySplit (benchmark::State& state)
{
    qv_dsp::FrequencySplitProcessor splitter (10);
    splitter.prepare (spec);
    for (int i = 0; i < (int) state.range (0) - 1; ++i)
        splitter.splitBand (i, 200.0f * std::pow (2.0f, (float) i));
    juce::AudioBuffer<float> sum (2, blockSize);
    juce::dsp::AudioBlock<float> sumBlock (sum);
    runBlocks (state, [&] (juce::dsp::AudioBlock<float>& block)
    {
        splitter.process (block, block);
        splitter.sumSplits (sumBlock, true);
    });
}
BENCHMARK (BM_FrequencySplit)->Arg (2)->Arg (5)->Arg (10);

void BM_TransientSplit (benchmark::State& state)
{
    qv_dsp::SplitController controller (2);
    controller.prepare (spec);
    controller.setSplitMode (1);
    auto detection = speechLike (blockSize / rate);
    juce::dsp::AudioBlock<float> detectionBlock (detection);
    runBlocks (state, [&] (juce::dsp::AudioBlock<float>& block) { controller.process (detectionBlock, block); });
}
BENCHMARK (BM_TransientSplit);

void BM_Diffuser (benchmark::State& state)
{
    qv_dsp::Diffuser diffuser;
    diffuser.prepare (spec);
    diffuser.setDelayRange (juce::NormalisableRange<float> (50.0f, 2000.0f));
    runBlocks (state, [&] (juce::dsp::AudioBlock<float>& block) { diffuser.process (block); });
}
BENCHMARK (BM_Diffuser);

void BM_GainRiderAndMatcher (benchmark::State& state)
{
    qv_dsp::GainRider rider;
    rider.prepare (spec);
    qv_dsp::GainMatchProcessor matcher;
    matcher.prepare (spec);
    runBlocks (state, [&] (juce::dsp::AudioBlock<float>& block)
    {
        matcher.copyToReference (block);
        rider.process (block);
        matcher.process (block);
    });
}
BENCHMARK (BM_GainRiderAndMatcher);

void BM_MixingHelpers (benchmark::State& state)
{
    qv_dsp::WidthProcessor width;
    width.prepare (spec);
    width.setWidthPercent (60.0f);
    qv_dsp::DryWetMixerBase<float> mixer (256);
    mixer.prepare (spec);
    mixer.setWetLatency (128.0f);
    mixer.setMixingRule (2);
    mixer.setWetMixProportion (0.7f);
    qv_dsp::Declicker declicker;
    declicker.prepare (spec);
    runBlocks (state, [&] (juce::dsp::AudioBlock<float>& block)
    {
        mixer.pushDrySamples (block);
        width.process (juce::dsp::ProcessContextReplacing<float> (block));
        declicker.process (block);
        mixer.mixWetSamples (block);
    });
}
BENCHMARK (BM_MixingHelpers);

void BM_PeakHoldAndLatency (benchmark::State& state)
{
    qv_dsp::PeakHoldBank peaks (10);
    peaks.prepare (spec);
    qv_dsp::LatencyDelay delay (nullptr);
    delay.prepare (spec);
    delay.setLatency (480);
    auto work = speechLike (blockSize / rate);
    juce::dsp::AudioBlock<float> workBlock (work);
    runBlocks (state, [&] (juce::dsp::AudioBlock<float>& block)
    {
        const auto undelayed = delay.process (block);
        workBlock.copyFrom (undelayed);
        peaks.process (workBlock);
    });
}
BENCHMARK (BM_PeakHoldAndLatency);

// ---- Offline tools, per 30 s chunk ---------------------------------------------------------

void BM_SpectrogramAnalyseAndSynthesise (benchmark::State& state)
{
    for (auto _ : state)
    {
        qv_dsp::Stft stft (1024, 256);
        auto spectrogram = stft.analyse (monoChunk());
        benchmark::DoNotOptimize (stft.synthesise (spectrogram));
    }
    reportRealTime (state, 30.0);
}
BENCHMARK (BM_SpectrogramAnalyseAndSynthesise)->Unit (benchmark::kMillisecond);

void BM_MouthDeclickProcessor (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (qv_dsp::MouthDeclickProcessor::process (chunk(), rate, {}));
    reportRealTime (state, 30.0);
}
BENCHMARK (BM_MouthDeclickProcessor)->Unit (benchmark::kMillisecond);

qv_dsp::LpcDeclickSettings lpcSettings()
{
    qv_dsp::LpcDeclickSettings s;
    s.detectionHighPassHz = 2000.0;
    s.detectionHighPassOrder = 4;
    s.floorWindowMs = 50.0;
    s.floorPercentile = 95.0;
    s.thresholdOffsetDb = 12.0;
    s.mergeGapMs = 0.5;
    s.floorHopMs = 2.0;
    s.growThresholdDb = 6.0;
    s.minRegionMs = 0.5;
    s.maxRegionMs = 5.0;
    s.lpcOrder = 24;
    s.contextMs = 10.0;
    s.taperFraction = 0.3;
    s.splitFrequencyHz = 1000.0;
    s.splitOrder = 4;
    s.loudThresholdDb = -50.0;
    s.loudWidthDb = 6.0;
    s.quietMinRepairMs = 1.0;
    s.maxPeriodicity = 0.8;
    s.periodicityHalfWindowMs = 10.0;
    s.periodicityMinLagMs = 2.0;
    s.periodicityMaxLagMs = 15.0;
    return s;
}

void BM_LpcDeclick (benchmark::State& state)
{
    const auto settings = lpcSettings();
    for (auto _ : state)
        benchmark::DoNotOptimize (qv_dsp::declickLpc (chunk(), rate, settings));
    reportRealTime (state, 30.0);
}
BENCHMARK (BM_LpcDeclick)->Unit (benchmark::kMillisecond);

void BM_ZeroPhaseButterworth (benchmark::State& state)
{
    std::vector<double> samples ((size_t) monoChunk().getNumSamples());
    for (auto _ : state)
    {
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = monoChunk().getSample (0, (int) i);
        qv_dsp::applyZeroPhaseHighPass (samples.data(), (int) samples.size(), rate, 2000.0, (int) state.range (0));
        benchmark::ClobberMemory();
    }
    reportRealTime (state, 30.0);
}
BENCHMARK (BM_ZeroPhaseButterworth)->Arg (4)->Arg (8)->Unit (benchmark::kMillisecond);

void BM_BandPairEnvelope (benchmark::State& state)
{
    qv_dsp::BandPairEnvelope envelope;
    envelope.prepare ({ rate, (juce::uint32) monoChunk().getNumSamples(), 1 });
    for (auto _ : state)
    {
        envelope.clearEvents();
        envelope.processBlock (monoChunk());
    }
    reportRealTime (state, 30.0);
}
BENCHMARK (BM_BandPairEnvelope)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
