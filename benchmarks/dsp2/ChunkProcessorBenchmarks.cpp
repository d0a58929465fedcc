// The chunk processors run once per 30 s chunk: together they must stay far below real time.
// Each reports seconds of audio per second of work ("x_realtime").
#include <qv_dsp/qv_dsp.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
constexpr double rate = 48000.0;
constexpr double chunkSeconds = 30.0;

/** A speech-like stereo chunk: a voiced tone whose pitch wanders, pausing for band-noise
    "s" bursts, a mouth click every 1.3 s, and a little room noise. */
const juce::AudioBuffer<float>& speechLikeChunk()
{
    static const auto chunk = []
    {
        const auto n = (int) (rate * chunkSeconds);
        juce::AudioBuffer<float> audio (2, n);
        std::mt19937 random (11);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        juce::dsp::IIR::Filter<float> highPass, lowPass;
        highPass.coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 5000.0, 0.7);
        lowPass.coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (rate, 9000.0, 0.7);
        double phase = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const auto t = i / rate;
            const auto inBurst = std::fmod (t, 0.9) > 0.75;
            float value = 0.0f;
            if (inBurst)
            {
                value = 0.6f * lowPass.processSample (highPass.processSample (uniform (random)));
            }
            else
            {
                phase += 2.0 * juce::MathConstants<double>::pi * (140.0 + 30.0 * std::sin (t * 1.7)) / rate;
                for (int h = 1; h <= 20; ++h)
                    value += (float) (0.25 / h * std::sin (h * phase));
            }
            value += 0.002f * uniform (random);
            audio.setSample (0, i, value);
            audio.setSample (1, i, 0.8f * value);
        }
        for (int click = (int) (0.4 * rate); click + 64 < n; click += (int) (1.3 * rate))
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 64; ++i)
                    audio.addSample (c, click + i, 0.6f * (1.0f - (float) i / 64.0f));
        return audio;
    }();
    return chunk;
}

void reportRealTime (benchmark::State& state, double audioSecondsPerIteration)
{
    state.counters["x_realtime"] = benchmark::Counter (audioSecondsPerIteration * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void sibilanceDetectionAndCut (benchmark::State& state)
{
    const auto& chunk = speechLikeChunk();
    const qv_dsp::SibilanceDetector detector;
    const qv_dsp::SibilanceCutFilter cut { 4000.0f, 15000.0f, 1.5f, 8.0f, 24.0f, 64, 0, 0.5f, 0.0f };
    for (auto _ : state)
    {
        auto audio = chunk;
        const auto records = detector.detectWithThresholds (audio, rate, { 8.0f, 16.0f });
        cut.apply (audio, rate, records.front());
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
    reportRealTime (state, chunkSeconds);
}

void levelSibilanceDetectionAndShelfCut (benchmark::State& state)
{
    const auto& chunk = speechLikeChunk();
    const qv_dsp::SibilanceDetector detector;
    const qv_dsp::SibilanceCutFilter cut { 2500.0f, (float) (0.45 * rate), 1.5f, 8.0f, 24.0f, 64, 1, 1.75f, 2500.0f };
    for (auto _ : state)
    {
        auto audio = chunk;
        auto analysis = detector.detectByLevel (audio, rate, {});
        for (const auto& region : analysis.regions)
            for (int m = region.startFrame; m < region.endFrame; ++m)
                analysis.gainDb[(size_t) m] = -std::min (24.0f, region.peakRatioDb);
        cut.apply (audio, rate, analysis);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
    reportRealTime (state, chunkSeconds);
}

void spectralClampRepair (benchmark::State& state)
{
    const auto& chunk = speechLikeChunk();
    for (auto _ : state)
    {
        auto result = qv_dsp::spectralClampRepair (chunk, rate, {});
        benchmark::DoNotOptimize (result.audio->getReadPointer (0));
    }
    reportRealTime (state, chunkSeconds);
}

void spectralCompressor (benchmark::State& state)
{
    const auto& chunk = speechLikeChunk();
    for (auto _ : state)
    {
        // As the processing step uses it: order 12, blocks of 128, the ratio written per block.
        qv_dsp::SpectralCompressor compressor (12);
        compressor.thresholdOffset = 20.0f;
        compressor.centreFrequency = 1000.0f;
        compressor.thresholdSlope = -3.0f;
        compressor.prepare (rate, 128, 2);
        auto audio = chunk;
        for (int start = 0; start < audio.getNumSamples(); start += 128)
        {
            compressor.ratio = 2.0f + (float) ((start / 48000) % 3);
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, std::min (128, audio.getNumSamples() - start));
            compressor.process (view, &chunk);
        }
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
    reportRealTime (state, chunkSeconds);
}

/** As the low-end resonance step sets it up (threshold curve around 110 Hz rising by 9 dB per
    squared log unit, one compressor per channel); range(0) 1: the input's peak is given, so
    that the bins no frame can reach are left alone; 0: it is not. range(1) 1: each channel
    goes through whole, aligned, as the step runs it; 0: block by block. */
void spectralCompressorAtTheLowEnd (benchmark::State& state)
{
    const auto& chunk = speechLikeChunk();
    for (auto _ : state)
    {
        auto audio = chunk;
        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            qv_dsp::SpectralCompressor compressor (12);
            compressor.thresholdOffset = 20.0f;
            compressor.centreFrequency = 110.0f;
            compressor.thresholdCurve = 9.0f;
            compressor.attack = 150.0f;
            compressor.release = 300.0f;
            compressor.ratio = 1.25f;
            if (state.range (0) == 1)
                compressor.inputPeak = audio.getMagnitude (0, audio.getNumSamples());
            compressor.prepare (rate, 128, 1);
            auto* channel = audio.getWritePointer (c);
            if (state.range (1) == 1)
            {
                compressor.processAligned (&channel, 1, audio.getNumSamples(), 128, {}, {});
                continue;
            }
            for (int start = 0; start < audio.getNumSamples(); start += 128)
            {
                auto* block = channel + start;
                juce::AudioBuffer<float> view (&block, 1, std::min (128, audio.getNumSamples() - start));
                compressor.process (view, nullptr);
            }
        }
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
    reportRealTime (state, chunkSeconds);
}

/** One 512-sample output block at ratio range(0) / 100. */
void timeStretcherBlock (benchmark::State& state)
{
    const auto ratio = (double) state.range (0) / 100.0;
    const auto& chunk = speechLikeChunk();
    qv_dsp::TimeStretcher stretcher;
    stretcher.prepare (2, rate);
    stretcher.setRandomSeed (3);
    stretcher.resetForNewPosition();
    juce::AudioBuffer<float> block (2, 8192);
    int read = 0;
    for (auto _ : state)
    {
        const auto needed = stretcher.getInputRequired (ratio, 512);
        if (read + needed > chunk.getNumSamples())
            read = 0;
        block.setSize (2, needed, false, false, true);
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, chunk, c, read, needed);
        read += needed;
        stretcher.processBuffer (block, 512, ratio);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    reportRealTime (state, 512.0 / rate);
}
} // namespace

BENCHMARK (sibilanceDetectionAndCut)->Unit (benchmark::kMillisecond);
BENCHMARK (levelSibilanceDetectionAndShelfCut)->Unit (benchmark::kMillisecond);
BENCHMARK (spectralClampRepair)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK (spectralCompressor)->Unit (benchmark::kMillisecond);
BENCHMARK (spectralCompressorAtTheLowEnd)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 1, 1 })->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK (timeStretcherBlock)->Arg (50)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);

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
