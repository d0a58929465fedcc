#include "ModelAdapter.h"

#include <Brisquel/ui/editor/view/FixKinds.h>
#include <Brisquel/ui/editor/view/ViewSettings.h>
#include <Brisquel/ui/timeline/layers/LaneColours.h>
#include <Brisquel/ui/timeline/layers/LevelReadout.h>

namespace bq2::editor
{
namespace
{
    bq_ui::timeline::CurveSegments segmentsOf (const std::vector<bq_ui::CurveSegment>& segments)
    {
        bq_ui::timeline::CurveSegments out;
        out.reserve (segments.size());
        for (const auto& s : segments)
            out.push_back ({ s.start, s.step, s.values });
        return out;
    }

    /** 0 nothing to show, 2 being analysed, 3 an alert, any other value waiting. */
    int regionStateOf (bq_ui::ChunkStatus status)
    {
        switch (status)
        {
            case bq_ui::ChunkStatus::analysed: return 0;
            case bq_ui::ChunkStatus::analysing: return 2;
            case bq_ui::ChunkStatus::failed: return 3;
            default: return 1;
        }
    }

    /** The peaks of a waveform list, read through each chunk's pyramid. */
    class WaveformPeaks : public bq_ui::timeline::PeakSource
    {
    public:
        explicit WaveformPeaks (std::vector<bq_ui::WaveformSource> s) : sources (std::move (s)) {}
        float peak (double start, double end) const override { return bq_ui::peakInRange (sources, { start, end }); }

    private:
        std::vector<bq_ui::WaveformSource> sources;
    };

    std::optional<std::array<float, 3>> percentilesOf (const std::shared_ptr<const bq_ui::timeline::LevelTable>& table)
    {
        if (table == nullptr || table->getTotal() == 0)
            return std::nullopt;
        const auto p = table->percentiles();
        return std::array<float, 3> { p.p50, p.p90, p.p98 };
    }
} // namespace

bq_ui::timeline::ViewModel toTimelineViewModel (const bq_ui::ViewModel& model)
{
    bq_ui::timeline::ViewModel out;
    out.bypassed = model.bypassed;
    out.overallGainDb = model.overallGainDb;
    for (const auto& lane : model.lanes)
    {
        bq_ui::timeline::LaneModel l;
        l.laneId = lane.id;
        l.drawKind = bq_ui::timeline::laneDrawKind (lane.id);
        l.on = lane.enabled;
        l.valueText = lane.valueText;
        l.edited = lane.edited;
        for (const auto& kind : lane.kinds)
        {
            l.fixes.push_back ({ (int) kind.kind, kind.enabled, {} });
            out.availableFixes.push_back (kind.kind);
        }
        for (const auto& spot : lane.spots)
        {
            bq_ui::timeline::SpotModel s;
            s.ref = spot.ref;
            s.start = spot.start;
            s.end = spot.end;
            s.valueDb = spot.valueDb;
            s.gainDb = spot.valueDb;
            s.suggestedDb = spot.suggestedDb;
            s.hasSuggestion = ! spot.userAdded;
            s.addedByUser = spot.userAdded;
            s.moved = spot.rangeEdited;
            s.state = spot.state;
            if (spot.detectedRange)
            {
                s.hasSnap = true;
                s.snapStart = spot.detectedRange->getStart();
                s.snapEnd = spot.detectedRange->getEnd();
            }
            l.spots.push_back (std::move (s));
        }
        out.lanes.push_back (std::move (l));
    }
    out.curves[0] = segmentsOf (model.rideCurve);
    out.curves[1] = segmentsOf (model.mouthNoiseCurve);
    out.curves[2] = segmentsOf (model.noiseRoomCurve);
    out.curves[3] = segmentsOf (model.toneCurve);
    out.mouthClicks = model.mouthClickTimes;
    for (const auto& curve : model.fixCurves)
        if (curve.style == bq_ui::FixCurveStyle::detection && (int) curve.kind >= 0 && (int) curve.kind < bq_ui::fixKindCount)
            out.fixSeries[(size_t) curve.kind] = { 3, segmentsOf (curve.segments) };
    // What each fix does and the analysis' level offsets: the hovered-lane and gain-change views read them.
    for (const auto& curve : model.fixCurves)
    {
        bq_ui::timeline::FixCurve fix { curve.kind, (int) curve.style, segmentsOf (curve.segments), {} };
        for (const auto& band : curve.bands)
            fix.bands.push_back ({ band.start, band.end, band.gainDb });
        out.fixCurves.push_back (std::move (fix));
    }
    for (const auto& chunk : model.chunkSpans)
    {
        out.analysisRegions.push_back ({ chunk.start, chunk.end, regionStateOf (chunk.status) });
        out.chunkSpans.push_back ({ chunk.start, chunk.end, chunk.levelOffsetDb });
    }
    return out;
}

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

std::shared_ptr<const bq_ui::timeline::ViewModel> ModelAdapter::viewModelFor (const std::shared_ptr<const bq_ui::ViewModel>& viewModel,
                                                                              std::map<const bq_ui::ViewModel*, Converted>& next)
{
    if (viewModel == nullptr)
        return nullptr;
    if (auto done = next.find (viewModel.get()); done != next.end())
        return done->second.viewModel;
    // The kept source pointer makes the address a safe key: it cannot be reused meanwhile.
    if (auto kept = viewModels.find (viewModel.get()); kept != viewModels.end())
        return next.emplace (viewModel.get(), kept->second).first->second.viewModel;
    auto converted = toTimelineViewModel (*viewModel);
    converted.version = nextVersion++;
    auto shared = std::make_shared<const bq_ui::timeline::ViewModel> (std::move (converted));
    next.emplace (viewModel.get(), Converted { viewModel, shared });
    return shared;
}

std::shared_ptr<const bq_ui::timeline::PeakSource> ModelAdapter::peaksFor (const std::vector<bq_ui::WaveformSource>& sources,
                                                                           std::vector<Peaks>& next)
{
    if (sources.empty())
        return nullptr;
    for (auto* list : { &next, &peaks })
        for (const auto& kept : *list)
            if (kept.sources == sources)
            {
                if (list != &next)
                    next.push_back (kept);
                return kept.peaks;
            }
    next.push_back ({ sources, std::make_shared<WaveformPeaks> (sources) });
    return next.back().peaks;
}

bq_ui::timeline::TimelineModel ModelAdapter::toTimeline (const bq_ui::TimelineModel& model)
{
    std::map<const bq_ui::ViewModel*, Converted> nextViewModels;
    std::vector<Peaks> nextPeaks;

    bq_ui::timeline::TimelineModel out;
    for (const auto& clip : model.clips)
    {
        bq_ui::timeline::TimelineClip c;
        c.start = clip.start;
        c.end = clip.end;
        c.sourceStart = clip.sourceOffset;
        c.viewModel = viewModelFor (clip.viewModel, nextViewModels);
        c.sourceId = clip.sourceId;
        c.inputPeaks = peaksFor (clip.inputWaveform, nextPeaks);
        c.outputPeaks = peaksFor (clip.outputWaveform, nextPeaks);
        c.audioIdentity = c.inputPeaks.get();
        c.removedLevel = segmentsOf (clip.noiseReduction);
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
        placeholder.viewModel = viewModelFor (model.fallbackViewModel, nextViewModels);
        placeholder.sourceId = {};
        out.clips.push_back (std::move (placeholder));
    }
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
        if (auto vm = nextViewModels.find (p.viewModel); vm != nextViewModels.end())
            out.progress.push_back ({ vm->second.viewModel.get(), p.start, p.end, (float) p.fraction });
    // Lane headers sum their values over every recording shown, not just the current clip's.
    if (model.countDistinctSources() > 1)
        for (const auto& lane : bq_ui::getLaneInfos())
        {
            const auto summary = model.summariseLane ((int) lane.id);
            out.laneTotals.push_back ({ summary.laneId, summary.edited, summary.count, summary.valueTextDiffers });
        }

    viewModels = std::move (nextViewModels);
    peaks = std::move (nextPeaks);
    return out;
}

std::shared_ptr<const bq_ui::timeline::ViewModel> ModelAdapter::converted (const bq_ui::ViewModel* viewModel) const
{
    const auto found = viewModels.find (viewModel);
    return found != viewModels.end() ? found->second.viewModel : nullptr;
}
} // namespace bq2::editor
