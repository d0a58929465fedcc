/*
 * Times the pieces of work behind a timeline repaint separately, on synthetic input and without
 * opening a window. The spectrum benchmarks share one path: a generated sweep is wrapped in a
 * source, cut into blocks, and the blocks are rendered directly or asked for through the cache.
 * The others build a view model by hand and run the lane, level and gain-line calculations over
 * 2000 columns. Setup stays ahead of each timed loop, so a cost moved across that border changes
 * what a figure means. The benchmarks share no mutable state of their own, apart from the
 * process-wide image thread pool that one of them deliberately occupies.
 */
#include <Brisquel/ui/timeline/cache/LaneDrawCache.h>
#include <Brisquel/ui/timeline/spectrum/SpectrumCache.h>
#include <Brisquel/ui/timeline/voice/VoiceViews.h>

#include <benchmark/benchmark.h>

#include <condition_variable>

// What the timeline's arithmetic and spectrum pictures cost: pictures at full and row size,
// a zoomed precise picture, the picture cache per paint, lane caches over a long curve,
// peaks per column of long files, and the precise computation on several threads.

namespace
{
using namespace bq_ui;
using namespace bq_ui::timeline;

// Makes a tone that rises exponentially from 100 Hz to 10 kHz, with a little noise of at most
// 0.005 either way. The frequency at t is 100 * exp (k t), so with k = ln (100) / seconds a 30 s
// sweep passes 1 kHz at 15 s. The sine takes the integral of that frequency as its phase; using
// frequency times t instead would sweep too fast. The fixed seed gives the same samples on every
// run.
std::vector<float> sweep (double rate, double seconds)
{
    std::vector<float> samples ((size_t) (rate * seconds));
    const auto k = std::log (100.0) / seconds;
    juce::Random random (7);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto t = (double) i / rate;
        samples[i] = 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * (std::exp (k * t) - 1.0) / k)
                     + 0.01f * (random.nextFloat() - 0.5f);
    }
    return samples;
}

// Serves the same sweep whatever int it is asked with. Nothing is kept between calls: one method
// computes the transform anew and the other copies all samples, so a caller that wants neither in
// its timing must call before the loop.
class SweepSource : public SpectrumSource
{
public:
    SweepSource (double rate, double seconds) : sampleRate (rate), samples (sweep (rate, seconds)) {}
    std::shared_ptr<qv_dsp::LowResStft> getLowResStft (int) override
    {
        juce::AudioBuffer<float> buffer (1, (int) samples.size());
        buffer.copyFrom (0, 0, samples.data(), (int) samples.size());
        return qv_dsp::LowResStft::generate (buffer, (float) sampleRate, 4096, 20.0f);
    }
    std::shared_ptr<SpectrumAudio> getSpectrumAudio (int) override
    {
        return std::make_shared<SpectrumAudio> (SpectrumAudio { sampleRate, samples });
    }
    double sampleRate;
    std::vector<float> samples;
};

// Describes the part of the source from start to end in seconds. The frame timing has to agree
// with the transform made in getLowResStft: 2048 is half of its 4096, and the hop is 0.02 s
// rounded to whole samples, 960 at 48 kHz. Blocks with the same id are presented as the same
// input.
SpectrumBlock blockOf (std::shared_ptr<SweepSource> source, juce::uint64 id, double start, double end)
{
    SpectrumBlock block;
    block.start = start;
    block.end = end;
    block.firstFrameTime = 2048.0 / source->sampleRate;
    block.hop = std::round (source->sampleRate * 0.02) / source->sampleRate;
    block.inputId = id;
    // Moved last, because the lines above still read the sample rate through source.
    block.source = std::move (source);
    return block;
}

SpectralChange inputOnly()
{
    SpectralChange change;
    change.kind = SpectralChange::inputOnly;
    return change;
}

void coarsePicture (benchmark::State& state)
{
    auto source = std::make_shared<SweepSource> (48000.0, 30.0);
    // Computed once here, so the loop times only the drawing of the picture.
    const auto spectrogram = source->getLowResStft (0);
    const auto block = blockOf (source, 1, 0.0, 30.0);
    const auto width = (int) state.range (0), height = (int) state.range (1);
    for (auto _ : state)
        benchmark::DoNotOptimize (renderCoarsePicture (block, *spectrogram, nullptr, width, height, inputOnly()));
    // Items are pixels, which makes the two sizes comparable per second. The 64-bit iteration
    // count comes first, so the product is 64-bit too; at 4096 by 2048 an int would overflow from
    // 256 iterations.
    state.SetItemsProcessed (state.iterations() * width * height);
}
BENCHMARK (coarsePicture)->Args ({ 4096, 2048 })->Args ({ 1200, 300 })->Unit (benchmark::kMillisecond);

void precisePicture (benchmark::State& state)
{
    auto source = std::make_shared<SweepSource> (48000.0, 30.0);
    SpectrumStore store (SpectrumStore::defaultBudget);
    const auto block = blockOf (source, 1, 10.0, 11.0); // 1 s over 1200 columns: 0.8 ms per column
    // The result is dropped: this first request puts the store's work on the audio ahead of the
    // timed loop, which uses the same store.
    store.getPreciseAudio (block, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize (renderPrecisePicture (store, block, 1200, 300, inputOnly()));
}
BENCHMARK (precisePicture)->Unit (benchmark::kMillisecond);

// Cuts the 30 s source into 100 adjoining blocks of 0.3 s, with ids 1 to 100 so that each counts
// as an input of its own.
std::vector<SpectrumBlock> hundredBlocks (std::shared_ptr<SweepSource> source)
{
    std::vector<SpectrumBlock> blocks;
    for (int i = 0; i < 100; ++i)
        blocks.push_back (blockOf (source, (juce::uint64) i + 1, i * 0.3, (i + 1) * 0.3));
    return blocks;
}

void cacheHitPerPaint (benchmark::State& state)
{
    auto source = std::make_shared<SweepSource> (16000.0, 30.0);
    const auto blocks = hundredBlocks (source);
    SpectrumCache cache;
    // Asks once for each picture with the id, size and change that the loop repeats. If any of
    // these differed, the loop would no longer measure hits.
    for (auto& block : blocks)
        cache.get (block, 12, 200, inputOnly());
    cache.endFrame();
    for (auto _ : state)
    {
        for (auto& block : blocks)
            benchmark::DoNotOptimize (cache.get (block, 12, 200, inputOnly()).getWidth());
        cache.endFrame();
    }
    // 100 is the number of blocks, so the rate reads as lookups per second.
    state.SetItemsProcessed (state.iterations() * 100);
}
BENCHMARK (cacheHitPerPaint)->Unit (benchmark::kMicrosecond);

void cacheFallbackPerPaint (benchmark::State& state)
{
    // every block's exact picture is still rendering: each answer is a picture of another width
    auto source = std::make_shared<SweepSource> (16000.0, 30.0);
    std::vector<SpectrumBlock> blocks;
    // All blocks carry id 1, unlike in hundredBlocks, so the wide picture of the same input can
    // answer for them. It has 400 columns for 30 s, so 4 of them cover a 0.3 s block that asks for
    // 13.
    for (int i = 0; i < 100; ++i)
        blocks.push_back (blockOf (source, 1, i * 0.3, (i + 1) * 0.3));
    SpectrumCache cache;
    cache.get (blockOf (source, 1, 0.0, 30.0), 400, 200, inputOnly()); // the wide stand-in
    cache.endFrame();

    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
    const auto pool = getSpectralImageThreadPool();
    // Holds one pool thread until done is set, to keep the exact pictures from being finished
    // while the loop runs. The wait tests done, so neither a spurious wake-up nor an early
    // notification can upset it.
    pool->addJob (
        [&]
        {
            std::unique_lock lock (mutex);
            released.wait (lock, [&] { return done; });
        });
    // Switched on only after the wide picture was asked for, so that one does not end up behind
    // the held job.
    cache.renderInBackground ([] {});
    for (auto _ : state)
    {
        for (auto& block : blocks)
            benchmark::DoNotOptimize (cache.get (block, 13, 200, inputOnly()).getWidth());
        cache.endFrame();
    }
    {
        // done changes under the mutex, otherwise the job could test it, miss the notification and
        // then sleep for good.
        std::lock_guard lock (mutex);
        done = true;
    }
    released.notify_all();
    state.SetItemsProcessed (state.iterations() * 100);
}
BENCHMARK (cacheFallbackPerPaint)->Unit (benchmark::kMicrosecond);

void laneCacheOnALongCurve (benchmark::State& state)
{
    const auto hours = 2.0;
    auto vm = std::make_shared<ViewModel>();
    // Two hours make 720000 values, 360 for each of the 2000 columns.
    std::vector<float> ride ((size_t) (hours * 3600.0 * 100.0)); // one value per 10 ms
    for (size_t i = 0; i < ride.size(); ++i)
        ride[i] = 6.0f * (float) std::sin ((double) i * 0.001);
    vm->rideCurve = { CurveSegment { 0.0, 0.01, ride } };
    TimelineModel model;
    model.clips.push_back ({ 0.0, hours * 3600.0, 0.0, vm });
    const TimeMapping view { 0.0, hours * 3600.0, 2000.0 };
    const auto slots = gatherClipSlots (model, view);
    LaneDrawCache cache;
    for (auto _ : state)
    {
        // Without this the second round would find the lane already cached and the loop would time
        // almost nothing.
        cache.invalidate();
        cache.updateForLane (slots, view, vm.get(), 3, { 2, 3 });
        benchmark::DoNotOptimize (cache.entries.front().points.size());
    }
}
BENCHMARK (laneCacheOnALongCurve)->Unit (benchmark::kMillisecond);

void levelPerColumn (benchmark::State& state)
{
    // zoomed out over the whole file, 2000 columns; the file's length doubles per argument
    const auto minutes = (double) state.range (0);
    const auto rate = 48000.0;
    // One byte stands for 32 samples: 15 minutes take 1.35 million bytes, or 675 per column, and
    // 240 minutes take 10800 per column.
    const auto bytes = std::make_shared<std::vector<uint8_t>> ((size_t) (minutes * 60.0 * rate / 32.0));
    juce::Random random (3);
    for (auto& b : *bytes)
        b = (uint8_t) random.nextInt (256);
    const std::vector<WaveformSource> waveform { WaveformSource (0.0, minutes * 60.0, 0.0, rate, bytes) };
    // Built before the loop, so its cost is left out and only the queries per column are timed.
    const WaveformPeaks peaks (waveform);
    const TimeMapping view { 0.0, minutes * 60.0, 2000.0 };
    for (auto _ : state)
        benchmark::DoNotOptimize (levelsPerColumn (&peaks, view, 0, 2000));
    state.counters["minutes"] = minutes;
}
// The length grows fourfold per step while the column count stays at 2000, so the three times show
// how far the cost depends on the length.
BENCHMARK (levelPerColumn)->Arg (15)->Arg (60)->Arg (240)->Unit (benchmark::kMicrosecond);

void hoveredGainChangeOnALongFile (benchmark::State& state)
{
    // two hours zoomed out over 2000 columns with the spots lane hovered: a breath band every
    // two seconds, a sibilant detection curve and a pop spot every ten seconds
    const auto seconds = 7200.0;
    const auto rate = 48000.0;
    const auto bytes = std::make_shared<std::vector<uint8_t>> ((size_t) (seconds * rate / 32.0), (uint8_t) 180);
    auto vm = std::make_shared<ViewModel>();
    FixCurve breaths { FixKind::breaths, FixCurveStyle::bands, {}, {}, {} };
    for (double t = 0.0; t < seconds; t += 2.0)
        breaths.bands.push_back ({ t, t + 0.3, -8.0f });
    // push_back copies, so the curve must have all its 3600 bands by now; the same holds for the
    // spots lane and the clip below.
    vm->fixCurves.push_back (breaths);
    vm->fixCurves.push_back ({ FixKind::sibilants, FixCurveStyle::detection, { { 0.0, 0.01, std::vector<float> ((size_t) (seconds * 100.0), -4.0f) } }, {} });
    LaneModel spots;
    spots.id = (int) LaneId::spots;
    spots.enabled = true;
    for (double t = 5.0; t < seconds; t += 10.0)
    {
        SpotModel pop;
        // The reference repeats the start time, which gives each of the 720 pops a distinct one.
        pop.ref = { SpotKind::Pop, t };
        pop.start = t;
        pop.end = t + 0.05;
        pop.valueDb = -12.0f;
        spots.spots.push_back (pop);
    }
    vm->lanes.push_back (spots);
    TimelineModel model;
    Clip clip { 0.0, seconds, 0.0, vm };
    clip.inputWaveform = { WaveformSource (0.0, seconds, 0.0, rate, bytes) };
    model.clips.push_back (clip);
    const TimeMapping view { 0.0, seconds, 2000.0 };
    // Copies the slot out of the temporary list. The model holds a single clip that fills the
    // view, so the first slot is the one wanted.
    const auto slot = gatherClipSlots (model, view).front();
    const HoverTarget hover { (int) LaneId::spots, std::nullopt };
    for (auto _ : state)
        benchmark::DoNotOptimize (gainChangeLines (model, slot, 0, 2000, 300.0f, hover));
}
BENCHMARK (hoveredGainChangeOnALongFile)->Unit (benchmark::kMillisecond);

// Benchmark threads call this at the same time. Initialisation of a function-local static is
// thread-safe, so one thread builds the audio while the others wait, and afterwards all read the
// same const object.
std::shared_ptr<const precise::Audio> sharedAudio()
{
    static const auto audio = precise::makeAudio ({ 48000.0, sweep (48000.0, 10.0) });
    return audio;
}

void preciseComputationOnThreads (benchmark::State& state)
{
    // Fetched before the loop: threads start their timed loops together, so building the audio is
    // not counted.
    const auto audio = sharedAudio();
    for (auto _ : state)
        benchmark::DoNotOptimize (precise::computeSpectrum (*audio, 0.0, { 4.0, 4.5 }, 400, 200, true));
    state.SetItemsProcessed (state.iterations());
}
// Runs with 1, 2, 4 and 8 threads. Wall-clock time is what shows whether the threads hold each
// other up.
BENCHMARK (preciseComputationOnThreads)->ThreadRange (1, 8)->UseRealTime()->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that JUCE is up before any benchmark uses it and is shut down only when
    // main returns, on the early return as well.
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
