/*
 * Measures the processing of one synthetic 30 s stereo chunk: the chain with few or all steps on,
 * some steps by themselves, and the cancelling of a chunk under way. The chain benchmarks share
 * one temporary dry file, made at first use, and build a new snapshot of it for each iteration
 * while the timer is paused. Constructing the chunk processor sets the work going on its own
 * thread; a callback reports the end, and the thread is then waited for. The single-step
 * benchmarks call their function directly on the generated audio. Those that process to the end
 * also report how many seconds of audio they handle per second.
 */
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/ParameterSection.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processing/chain/AlgorithmicChunkProcessor.h>
#include <Brisquel/processing/levelling/Levelling.h>
#include <Brisquel/processing/loudness/LoudnessHelpers.h>
#include <Brisquel/processing/plosive/DetectionCache.h>
#include <Brisquel/processing/sections/SectionGains.h>
#include <Brisquel/processing/sections/SectionRegionDetection.h>
#include <Brisquel/processing/steps/LowCutFromPitch.h>

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr double seconds = 30.0;

/** Speech-like stereo audio: a voiced tone in syllables with noise, and pauses. */
juce::AudioBuffer<float> makeAudio()
{
    juce::AudioBuffer<float> audio (2, static_cast<int> (rate * seconds));
    // The fixed seed gives the same noise in every run, which keeps results comparable.
    juce::Random random (11);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto t = i / rate;
        // Each 2 s cycle has 1.4 s of sound and 0.6 s of pause. The rectified sine falls to zero
        // every 0.25 s, giving four syllables a second; t = 1.5 lies in the pause and gives 0.
        const auto syllable = std::fmod (t, 2.0) < 1.4 ? std::abs (std::sin (juce::MathConstants<double>::pi * t * 4.0)) : 0.0;
        // The voice is identical in both channels, while the noise below is drawn for each channel
        // separately and stays within ±0.0015, also during the pauses.
        const auto voice = 0.2 * syllable * std::sin (juce::MathConstants<double>::twoPi * 140.0 * t);
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, static_cast<float> (voice + 0.003 * (random.nextFloat() - 0.5)));
    }
    return audio;
}

struct Fixture
{
    Fixture()
    {
        folder = juce::File::createTempFile ("chain_benchmark");
        folder.createDirectory();
        dry = folder.getChildFile ("dry.wav");
        const auto audio = makeAudio();
        juce::WavAudioFormat wav;
        // The writer takes over the stream, and the owner deletes the writer at the end of this
        // block. That completes the WAV file before a snapshot can refer to it.
        if (auto* writer = wav.createWriterFor (new juce::FileOutputStream (dry), rate, 2, 24, {}, 0))
        {
            std::unique_ptr<juce::AudioFormatWriter> owner (writer);
            owner->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        }
    }
    ~Fixture() { folder.deleteRecursively(); }

    // Every call returns new analysis data with default parameters, so settings changed or results
    // stored by one iteration do not reach the next. The folder and the dry file are shared by all
    // snapshots.
    std::shared_ptr<AnalysableChunk::AnalysisData> makeSnapshot() const
    {
        auto data = std::make_shared<AnalysableChunk::AnalysisData> (folder);
        data->dryFile = dry;
        data->sampleRate = rate;
        data->range = { 0.0, seconds };
        data->buffer.setSize (2, static_cast<int> (rate * seconds));
        // Equal to the full range, so the chunk starts out with no overlap at either end;
        // makeWholeChainSnapshot() sets the overlap ranges itself.
        data->rangeWithoutOverlap = data->range;
        data->lengthInSeconds = seconds;
        data->parameters = Analysable::createDefaultParameterState();
        return data;
    }

    juce::File folder, dry;
};

// Built at the first call, which writes the dry file, and destroyed at program exit, which deletes
// the folder. The callers here make that first call while the timer is paused.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Audio seconds handled per elapsed second: 10 iterations of 30 s in 2 s give 150. Elapsed means
// wall time for benchmarks registered with UseRealTime() and CPU time for the others.
void setRealTime (benchmark::State& state)
{
    state.counters["x_realtime"] = benchmark::Counter (seconds * static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}

// Blocks without a timeout until the chunk is done. The event is declared before the processor
// because the callback refers to it and it must outlive the processor. The callback may signal
// before the thread has ended, hence the second wait.
void runChunk (const std::shared_ptr<AnalysableChunk::AnalysisData>& data)
{
    juce::WaitableEvent finished;
    AlgorithmicChunkProcessor processor (data, [&] { finished.signal(); }, nullptr);
    finished.wait (-1);
    processor.waitForThreadToExit (-1);
}

/** The steps every recording goes through; of the later ones only the ride curve, which is
    always computed, and the overlap store remain. */
void BM_ChainPartOneOnAChunk (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto data = fixture().makeSnapshot();
        data->parameters.setProperty (bq_params::enablePops.getId(), false, nullptr);
        data->parameters.setProperty (bq_params::lowendResonanceReduction.getId(), 0.0, nullptr);
        data->parameters.setProperty (bq_params::lowcutMode.getId(), "Off", nullptr);
        data->parameters.setProperty (bq_sections::mouthNoise.getEnableParameter()->getId(), false, nullptr);
        juce::WaitableEvent finished;
        state.ResumeTiming();
        AlgorithmicChunkProcessor processor (data, [&] { finished.signal(); }, nullptr);
        finished.wait (-1);
        processor.waitForThreadToExit (-1);
    }
    setRealTime (state);
}

/** A snapshot with every step's section heard: plosive detection on the dry file (a fresh
    cache, so that the detection runs too), low-end resonance reduction, the custom low cut,
    mouth-noise repair and both overlaps. */
std::shared_ptr<AnalysableChunk::AnalysisData> makeWholeChainSnapshot()
{
    // Half a second, 24,000 samples. The tail below is the same range moved by 29.5 s, from
    // 1,416,000 up to the chunk's end at 1,440,000.
    const juce::Range<juce::int64> edge (0, static_cast<juce::int64> (rate * 0.5));
    auto data = fixture().makeSnapshot();
    // Switches on whatever sections exist, so a section added to the list later is measured too.
    // Plosives and the low cut have settings of their own and are set after the loop.
    for (auto* section : ParameterSection::getAll())
        data->parameters.setProperty (section->getEnableParameter()->getId(), true, nullptr);
    data->parameters.setProperty (bq_params::enablePops.getId(), true, nullptr);
    data->parameters.setProperty (bq_params::lowcutMode.getId(), "Custom", nullptr);
    data->plosiveDetectionCache = std::make_shared<plosive::DetectionCache>();
    data->cache.headOverlap.setRange (edge);
    data->cache.tailOverlap.setRange (edge + static_cast<juce::int64> (rate * (seconds - 0.5)));
    return data;
}

void BM_WholeChainOnAChunk (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto data = makeWholeChainSnapshot();
        state.ResumeTiming();
        runChunk (data);
    }
    setRealTime (state);
}

void BM_KWeightedBlockPowers (benchmark::State& state)
{
    const auto audio = makeAudio();
    // Keeps the compiler from dropping a calculation whose result is not used.
    for (auto _ : state)
        benchmark::DoNotOptimize (computeKWeightedBlockPowers (juce::dsp::AudioBlock<const float> (audio), rate));
    setRealTime (state);
}

/** Mono or stereo (the argument), with and without Gate regions to leave out (a copy). */
void BM_LevellingPass (benchmark::State& state)
{
    auto audio = makeAudio();
    // Keeps the existing samples: with the argument 1 the first channel stays and the second is
    // dropped.
    audio.setSize (static_cast<int> (state.range (0)), audio.getNumSamples(), true);
    juce::Array<juce::Range<int>> excluded;
    if (state.range (1) != 0)
        for (int s = 0; s + 24000 < audio.getNumSamples(); s += 96000)
            excluded.add ({ s, s + 24000 });
    for (auto _ : state)
        benchmark::DoNotOptimize (levellingPass (audio, rate, excluded, -16.0f, false, {}));
    setRealTime (state);
}

/** The custom low cut on a mono or stereo (the argument) chunk: the cutoff curve, the
    copy for the level change and the zero-phase filter. */
void BM_LowCut (benchmark::State& state)
{
    auto audio = makeAudio();
    audio.setSize (static_cast<int> (state.range (0)), audio.getNumSamples(), true);
    const LowCutFromPitch::Settings custom { LowCutFromPitch::Mode::custom, 1.0f, 0.0f, 80.0f, 0.0f };
    for (auto _ : state)
    {
        state.PauseTiming();
        // A new copy for each iteration, so that the filter starts from the same audio every time,
        // whatever the last pass did to its buffer.
        auto buffer = audio;
        state.ResumeTiming();
        benchmark::DoNotOptimize (LowCutFromPitch::apply (buffer, rate, custom, {}, {}, {}, [] (const auto&, const auto&) {}));
    }
    setRealTime (state);
}

void BM_ThresholdGate (benchmark::State& state)
{
    const auto audio = makeAudio();
    for (auto _ : state)
        benchmark::DoNotOptimize (detectThresholdGateRegions (audio, rate, -40.0f));
    setRealTime (state);
}

/** How long destroying the processor of a running chunk takes. */
void BM_CancelRunningChunk (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto data = fixture().makeSnapshot();
        auto processor = std::make_unique<AlgorithmicChunkProcessor> (data, nullptr, nullptr);
        // Lets the chunk run for the given time before it is cancelled. Should it finish sooner,
        // the timing covers only the destruction of an idle processor.
        juce::Thread::sleep (static_cast<int> (state.range (0)));
        state.ResumeTiming();
        processor.reset();
    }
}

/** The same with every section heard, cancelled at the given number of milliseconds into the
    chunk; the arguments step through the whole chain, whose steps take different times. */
void BM_CancelRunningWholeChain (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto data = makeWholeChainSnapshot();
        auto processor = std::make_unique<AlgorithmicChunkProcessor> (data, nullptr, nullptr);
        juce::Thread::sleep (static_cast<int> (state.range (0)));
        state.ResumeTiming();
        processor.reset();
    }
}
} // namespace

// The work runs on the processor's thread while this one waits, so wall time is measured; this
// thread's CPU time would miss nearly all of it.
BENCHMARK (BM_ChainPartOneOnAChunk)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_WholeChainOnAChunk)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_KWeightedBlockPowers)->Unit (benchmark::kMillisecond);
// Four runs: mono and stereo, each without and with excluded regions.
BENCHMARK (BM_LevellingPass)->ArgsProduct ({ { 1, 2 }, { 0, 1 } })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LowCut)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ThresholdGate)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CancelRunningChunk)->Arg (20)->Arg (150)->Arg (400)->Unit (benchmark::kMillisecond)->UseRealTime();
// From 0 to 2000 ms in steps of 50, which makes 41 separate results.
BENCHMARK (BM_CancelRunningWholeChain)->DenseRange (0, 2000, 50)->Unit (benchmark::kMillisecond)->UseRealTime();

int main (int argc, char** argv)
{
    // Has to live through all benchmarks, as the chunk processors run within JUCE's lifetime.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
