/*
 * Converts the editor's models into the ones that the inspector and the timeline view read.
 * toClipView is a plain copy of lanes and spots, while toTimeline rebuilds its clips on each call
 * but shares their view models. Peak sources carry over from one toTimeline call to the next,
 * matched by their waveform lists. The adapter therefore has to outlive a single conversion for
 * unchanged clips to keep the same peak objects.
 */
#include "ModelAdapter.h"

#include <Brisquel/ui/editor/view/FixKinds.h>
#include <Brisquel/ui/editor/view/ViewSettings.h>
#include <Brisquel/ui/timeline/layers/LaneColours.h>
#include <Brisquel/ui/timeline/layers/LevelReadout.h>

namespace bq2::editor
{
namespace
{
    /** The peaks of a waveform list, read through each chunk's pyramid. */
    class WaveformPeaks : public bq_ui::timeline::PeakSource
    {
    public:
        explicit WaveformPeaks (std::vector<bq_ui::WaveformSource> s) : sources (std::move (s)) {}
        float peak (double start, double end) const override { return bq_ui::peakInRange (sources, { start, end }); }

    private:
        // The object's own list, so a peak source does not depend on the clip it was made from
        // staying around.
        std::vector<bq_ui::WaveformSource> sources;
    };

    // A missing table and one with a total of zero both give nothing, so the clip carries no
    // percentiles instead of figures drawn from no data.
    std::optional<std::array<float, 3>> percentilesOf (const std::shared_ptr<const bq_ui::timeline::LevelTable>& table)
    {
        if (table == nullptr || table->getTotal() == 0)
            return std::nullopt;
        const auto p = table->percentiles();
        return std::array<float, 3> { p.p50, p.p90, p.p98 };
    }
} // namespace

// Lanes and spots keep the model's order. The fix kinds of all lanes end up in one list, in lane
// order and without removing repeats.
bq_ui::inspector::ClipView toClipView (const bq_ui::ViewModel& model)
{
    bq_ui::inspector::ClipView view;
    for (const auto& lane : model.lanes)
    {
        bq_ui::inspector::LaneView l;
        l.lane = (bq_ui::LaneId) lane.id;
        l.edited = lane.edited;
        // The Level pane's footer reads the overall gain, not the target the lane header shows.
        l.valueText = lane.id == (int) bq_ui::LaneId::level ? bq_ui::timeline::levelGainText (lane.enabled, model.overallGainDb) : lane.valueText;
        for (const auto& kind : lane.kinds)
            view.availableFixes.push_back (kind.kind);
        for (const auto& spot : lane.spots)
        {
            bq_ui::inspector::SpotItem item;
            item.ref = spot.ref;
            item.start = spot.start;
            item.end = spot.end;
            item.gainDb = spot.valueDb;
            item.suggestedGainDb = spot.suggestedDb;
            item.addedByUser = spot.userAdded;
            // The suggested gain is copied for user-added spots as well, so readers have to check
            // this flag before using it.
            item.hasSuggestion = ! spot.userAdded;
            item.moved = spot.rangeEdited;
            item.edited = spot.edited;
            item.state = spot.state;
            l.items.push_back (item);
        }
        view.lanes.push_back (std::move (l));
    }
    view.sibilanceDetectionMethod = model.sibilanceSpectral ? 2 : 1;
    return view;
}

// Finds or makes the peak source for a waveform list and makes sure that `next` holds it; null for
// an empty list.
std::shared_ptr<const bq_ui::timeline::PeakSource> ModelAdapter::peaksFor (const std::vector<bq_ui::WaveformSource>& sources,
                                                                           std::vector<Peaks>& next)
{
    if (sources.empty())
        return nullptr;
    // `next` is searched first, so two clips with equal waveforms in one conversion share a source
    // and it is stored once. A match in `peaks` comes from the previous conversion and is carried
    // forward.
    for (auto* list : { &next, &peaks })
        for (const auto& kept : *list)
            if (kept.sources == sources)
            {
                // `kept` refers into the old list here, so growing `next` leaves the reference
                // valid.
                if (list != &next)
                    next.push_back (kept);
                return kept.peaks;
            }
    next.push_back ({ sources, std::make_shared<WaveformPeaks> (sources) });
    return next.back().peaks;
}

bq_ui::timeline::TimelineModel ModelAdapter::toTimeline (const bq_ui::TimelineModel& model)
{
    std::vector<Peaks> nextPeaks;

    bq_ui::timeline::TimelineModel out;
    for (const auto& clip : model.clips)
    {
        bq_ui::timeline::TimelineClip c;
        c.start = clip.start;
        c.end = clip.end;
        c.sourceStart = clip.sourceOffset;
        c.viewModel = clip.viewModel;
        c.sourceId = clip.sourceId;
        c.inputPeaks = peaksFor (clip.inputWaveform, nextPeaks);
        c.outputPeaks = peaksFor (clip.outputWaveform, nextPeaks);
        // The address of the input peak source serves as the identity: it stays equal while
        // peaksFor finds the same waveforms, and is null for a clip without an input waveform.
        c.audioIdentity = c.inputPeaks.get();
        c.removedLevel = clip.noiseReduction;
        c.spectrumBlocks = clip.spectrumBlocks;
        c.levelReference = clip.levelReference;
        c.noiseRoomAmount = clip.noiseRoomAmount;
        c.inputPercentiles = percentilesOf (clip.inputLevels);
        c.outputPercentiles = percentilesOf (clip.outputLevels);
        out.clips.push_back (std::move (c));
    }
    if (out.clips.empty() && model.fallbackViewModel != nullptr)
    {
        // The timeline shows its lanes from a clip's view model; an empty clip carries the
        // placeholder's lanes so that the headers stay while there is nothing to show.
        bq_ui::timeline::TimelineClip placeholder;
        placeholder.viewModel = model.fallbackViewModel;
        placeholder.sourceId = {};
        out.clips.push_back (std::move (placeholder));
    }
    // Clamped to the clips present: with three clips, 5 becomes 2 and -1 becomes 0. An empty list
    // also gives 0, so check for clips before using it as an index.
    out.currentIndex = (size_t) juce::jlimit (0, juce::jmax (0, (int) out.clips.size() - 1), model.currentIndex);
    out.timeFormat = model.timelineUnit == (int) bq_ui::TimelineUnit::Bars ? 1 : 0;
    if (model.tempoValid)
        out.meter = bq_ui::timeline::Meter { model.bpm, model.timeSigNumerator, model.timeSigDenominator };
    out.laneHeight = model.laneHeight;
    out.waveformBottomDb = model.waveformBottomDb;
    out.waveformTopDb = model.waveformTopDb;
    out.levelRangeDb = model.rideRangeDb;
    out.showsProgress = model.showProgress;
    for (const auto& p : model.progress)
        out.progress.push_back ({ p.viewModel, p.start, p.end, (float) p.fraction });
    // Lane headers sum their values over every recording shown, not just the current clip's.
    if (model.countDistinctSources() > 1)
        for (const auto& lane : bq_ui::getLaneInfos())
        {
            const auto summary = model.summariseLane ((int) lane.id);
            out.laneTotals.push_back ({ summary.laneId, summary.edited, summary.count, summary.valueTextDiffers });
        }

    // Replaced only now, since peaksFor reads the old list throughout the loop. Sources that no
    // clip used this time are dropped from the adapter here.
    peaks = std::move (nextPeaks);
    return out;
}

} // namespace bq2::editor
