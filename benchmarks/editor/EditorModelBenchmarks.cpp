// What the editor's model layer costs the message thread on a two-hour recording (240 chunks
// with display data): timeline updates with no change and after a region edit, building
// against updating a view model, a spot drag over a busy lane, and a long brush stroke.
#include "../support/TemporaryHomeMain.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/model/AnalysableChunk.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processor/controllers/LyrControllerBase.h>
#include <Brisquel/ui/editor/curves/CurveStrokes.h>
#include <Brisquel/ui/editor/feeds/TimelineFeed.h>
#include <Brisquel/ui/editor/spots/SpotEditor.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;
constexpr double twoHours = 7200.0;

/** Plays the one analysable over its whole length, as the standalone program does. */
struct Host : LyrControllerBase
{
    juce::Array<std::shared_ptr<Analysable>> getActiveAnalysables() override { return { analysable }; }
    juce::Array<ActivePlaybackRegion> getActivePlaybackRegions() override
    {
        return { { analysable, 0, analysable->getLengthInSamples(), 0, 1.0 } };
    }
    double getSampleRate() override { return rate; }

    // Has to be set before playback regions are requested, because getActivePlaybackRegions()
    // reads the length through it. It is still null while Analysable::create() runs, since the
    // assignment happens after that call returns.
    std::shared_ptr<Analysable> analysable;
};

/** Curves and display data as a finished analysis leaves them in every chunk. */
void fillChunks (Analysable& analysable)
{
    for (const auto& chunk : analysable.getChunks())
    {
        const auto seconds = chunk->getTimeRange (true).getLength();
        // One curve value per 479 samples, with the fraction dropped: a range of 30 s gives 30 *
        // 48000 / 479 = 3006.26, so 3006 values.
        const auto frames = static_cast<int> (seconds / (479.0 / rate));
        const auto bytes = static_cast<size_t> (seconds * rate / samplesPerPeakByte);
        const auto spectrumFrames = static_cast<size_t> (seconds / 0.02);

        // The handle lives until the end of the loop body, so one chunk's curves, peaks, versions
        // and energies are all written under a single hold of its cache.
        auto cache = chunk->lockAnalysisCache();
        // insertMultiple() adds to what an array already holds. The curves get the right length
        // only because the chunks are newly created and this function runs once per recording.
        cache->rideCurveDb.insertMultiple (0, -1.5f, frames);
        cache->mouthNoiseChangeDb.insertMultiple (0, 0.0f, frames);
        cache->levelChangeDb.insertMultiple (0, 0.0f, frames);
        cache->dryPeaks = std::make_shared<const std::vector<uint8_t>> (bytes, static_cast<uint8_t> (200));
        cache->processedPeaks = std::make_shared<const std::vector<uint8_t>> (bytes, static_cast<uint8_t> (190));
        // Each kind of display data takes its version from a call of its own, made after the peaks
        // have been put in place.
        cache->dryDisplayVersion = nextDisplayDataVersion();
        cache->processedDisplayVersion = nextDisplayDataVersion();
        cache->cleanedDisplayVersion = nextDisplayDataVersion();
        cache->dryFrameEnergies = std::make_shared<std::vector<double>> (spectrumFrames, 1.0e-3);
        cache->cleanedFrameEnergies = std::make_shared<std::vector<double>> (spectrumFrames, 5.0e-4);
        cache->processedFrameLevels = std::make_shared<std::vector<float>> (spectrumFrames, -20.0f);
    }
}

/** A lane of `count` breaths, 0.2 s each, spread over the recording. */
void fillBreaths (Analysable& analysable, int count)
{
    auto lane = analysable.getEditedRegions (SectionRegionLane::Main);
    // With 500 breaths the spacing is 7200 / 500 = 14.4 s, so breath 1 covers 14.5 to 14.7 s. With
    // 5000 it is 1.44 s, which still leaves 1.24 s free between neighbours.
    const auto spacing = analysable.getLengthInSeconds() / count;
    std::vector<SectionRegionList::NodePtr> nodes;
    for (int i = 0; i < count; ++i)
        nodes.push_back (SectionRegionList::makeNode (SectionRegion (&bq_sections::breath), { i * spacing + 0.1, i * spacing + 0.3 }));
    // The nodes are collected first and go into the lane in one call. The lane is then handed back
    // whole, because setEditedSectionRegions() is what puts the changed lane into the recording.
    lane.insertNodes (std::move (nodes));
    analysable.setEditedSectionRegions (std::move (lane), SectionRegionLane::Main);
}

// A host and its filled recording, built before the timed loop of each benchmark so that none of
// this setup is measured. Feeds and editors are declared after it in the benchmarks and are
// therefore destroyed before it.
struct Recording
{
    explicit Recording (int breaths = 500)
    {
        host.analysable = Analysable::create ("long", &host, juce::File(), nullptr, {});
        // The format gives the length from which the chunks are made, and fillChunks() needs the
        // chunks to exist, so the order of these calls matters.
        host.analysable->setFormat (static_cast<juce::int64> (rate * twoHours), rate, 1);
        host.analysable->createChunks();
        host.analysable->initialiseSectionRegions();
        fillChunks (*host.analysable);
        fillBreaths (*host.analysable, breaths);
        // Setup steps that reached the undo history are dropped, so a benchmark starts with an
        // empty one.
        host.getUndoManager()->clearUndoHistory();
    }
    // Lets go of the recording while the host it points to is still whole.
    ~Recording() { host.analysable = nullptr; }

    Host host;
};

void timelineUpdateWithoutChange (benchmark::State& state)
{
    Recording recording;
    bq2::editor::TimelineFeed feed (&recording.host);
    // The first update builds the model from nothing. Running it here leaves only repeat updates
    // in the timed loop.
    feed.updateModel();
    for (auto _ : state)
        benchmark::DoNotOptimize (feed.updateModel().clips.size());
    state.counters["chunks"] = recording.host.analysable->getChunks().size();
}

void timelineUpdateAfterARegionEdit (benchmark::State& state)
{
    Recording recording;
    bq2::editor::TimelineFeed feed (&recording.host);
    feed.updateModel();
    for (auto _ : state)
    {
        // Only the notice for the second from 100 to 101 s is sent; the lane itself stays as it
        // is. The notice and the update that answers it are both timed.
        feed.sectionRegionsChanged (recording.host.analysable.get(), { 100.0, 101.0 });
        benchmark::DoNotOptimize (feed.updateModel().clips.size());
    }
}

void viewModelBuild (benchmark::State& state)
{
    Recording recording;
    auto* manager = recording.host.getAnalysisManager();
    for (auto _ : state)
        benchmark::DoNotOptimize (bq_ui::buildViewModelFromModel (*recording.host.analysable, manager).lanes.size());
}

void viewModelUpdateAfterARegionEdit (benchmark::State& state)
{
    Recording recording;
    auto* manager = recording.host.getAnalysisManager();
    // Built once and never replaced, so every iteration updates from the same starting point and
    // does the same work.
    const auto previous = bq_ui::buildViewModelFromModel (*recording.host.analysable, manager);
    bq_ui::ModelChange change;
    change.regionsChanged = true;
    for (auto _ : state)
    {
        // Gathering the sources is part of an update's cost and is timed with it.
        const auto sources = bq_ui::gatherModelSources (*recording.host.analysable, manager, false);
        benchmark::DoNotOptimize (bq_ui::updateViewModel (sources, &previous, change).lanes.size());
    }
}

/** One mouse move of a drag: the spot placed again from the press on a lane of 5,000. */
void spotDragMove (benchmark::State& state)
{
    Recording recording (5000);
    spot::Editor editor (recording.host.analysable);
    // Index 2500 needs the lane of 5000; the default 500 breaths would be too few. That breath
    // starts at 2500 * 1.44 + 0.1 = 3600.1 s, in the middle of the recording.
    const auto breaths = editor.getSpots (spot::Kind::Breath);
    const std::vector<spot::Ref> press { { spot::Kind::Breath, breaths[2500].range } };
    // The whole loop runs inside one edit, as the moves of a single drag do.
    editor.beginEdit();
    double delta = 0.0;
    for (auto _ : state)
    {
        // The shift is counted from the press, not from the previous move. It grows by 0.01 until
        // it has passed 0.5, then starts again at 0.
        delta = delta > 0.5 ? 0.0 : delta + 0.01;
        benchmark::DoNotOptimize (editor.moveSpots (press, delta).size());
    }
    editor.endEdit();
}

void curveStrokeOverAMinute (benchmark::State& state)
{
    Recording recording;
    auto& analysable = *recording.host.analysable;
    const auto undo = recording.host.getUndoManager();
    for (auto _ : state)
    {
        // The stroke's shape is a constant, so evaluating it adds next to nothing to the measured
        // time.
        benchmark::DoNotOptimize (bq2::editor::applyCurveStroke (analysable, 0, { 600.0, 660.0 }, [] (double) { return 0.5f; }));
        // Clearing keeps the undo history from growing with the iteration count, and the pause
        // keeps the clearing out of the result.
        state.PauseTiming();
        undo->clearUndoHistory();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (timelineUpdateWithoutChange)->Unit (benchmark::kMicrosecond);
BENCHMARK (timelineUpdateAfterARegionEdit)->Unit (benchmark::kMillisecond);
BENCHMARK (viewModelBuild)->Unit (benchmark::kMillisecond);
BENCHMARK (viewModelUpdateAfterARegionEdit)->Unit (benchmark::kMillisecond);
BENCHMARK (spotDragMove)->Unit (benchmark::kMicrosecond);
BENCHMARK (curveStrokeOverAMinute)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    return qv_bench::runInTemporaryHome (argc, argv);
}
