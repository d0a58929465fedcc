/*
 * Answers questions about the clips on a timeline: which source each one shows, which view model
 * applies and what a lane contains across all clips. Several clips can show the same source, so a
 * shared test for that decides what is counted or listed once. A lane summary adds up totals per
 * source, then lists the visible spots in timeline order, and stepping through spots works on that
 * list. Comparison operators let callers detect whether a clip or waveform has changed.
 */
#include "TimelineModel.h"

#include <algorithm>

namespace bq_ui
{
namespace
{
// As soon as one clip has an id, the ids decide: a clip with an id and one without differ even if
// they share a view model. Only when both lack an id is the view model compared.
bool showSameSource (const timeline::Clip& a, const timeline::Clip& b)
{
    if (a.sourceId.isNotEmpty() || b.sourceId.isNotEmpty())
        return a.sourceId == b.sourceId;
    return a.viewModel == b.viewModel;
}

bool sameSegments (const std::vector<CurveSegment>& a, const std::vector<CurveSegment>& b)
{
    // The four-iterator form also compares lengths, so lists of different size are unequal and
    // none is read past its end.
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const CurveSegment& x, const CurveSegment& y)
                       { return x.start == y.start && x.step == y.step && x.values == y.values; });
}

bool sameBlocks (const std::vector<timeline::SpectrumBlock>& a, const std::vector<timeline::SpectrumBlock>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const timeline::SpectrumBlock& x, const timeline::SpectrumBlock& y)
    {
        return x.start == y.start && x.end == y.end && x.firstFrameTime == y.firstFrameTime && x.hop == y.hop
               && x.dataStart == y.dataStart && x.inputId == y.inputId && x.outputId == y.outputId && x.voiceId == y.voiceId
               && x.source == y.source && x.inputSpectrum == y.inputSpectrum && x.outputSpectrum == y.outputSpectrum
               && x.voiceSpectrum == y.voiceSpectrum;
    });
}
} // namespace

WaveformSource::WaveformSource (double s, double e, double d, double rate, std::shared_ptr<const std::vector<std::uint8_t>> p)
    : start (s), end (e), dataStart (d), sampleRate (rate), peaks (std::move (p))
{
    // Without peak bytes the pyramid stays null, which peakInRange() takes as nothing to measure.
    if (peaks != nullptr && ! peaks->empty())
        pyramid = std::make_shared<const PeakPyramid> (*peaks);
}

bool WaveformSource::operator== (const WaveformSource& other) const
{
    // Peaks and pyramid are compared by pointer, not by content. Copies of one source are equal,
    // while two built separately from the same non-empty bytes are not.
    return start == other.start && end == other.end && dataStart == other.dataStart && sampleRate == other.sampleRate
           && peaks == other.peaks && pyramid == other.pyramid;
}

// Needs the sources sorted by time without overlap, since both the search for the first one and
// the end of the loop depend on it. Gives 0 when no waveform lies in the range.
float peakInRange (const std::vector<WaveformSource>& sources, juce::Range<double> range)
{
    const auto first = std::partition_point (sources.begin(), sources.end(),
                                             [&] (const WaveformSource& s) { return ! (s.end > range.getStart()); });
    auto peak = 0.0f;
    for (auto it = first; it != sources.end() && it->start < range.getEnd(); ++it)
    {
        const auto from = std::max (it->start, range.getStart());
        const auto to = std::min (it->end, range.getEnd());
        if (it->pyramid == nullptr || ! (to > from))
            continue;
        // Positions count from dataStart, not from the source's start: with data from 2.0 s at
        // 48000 Hz, 2.5 to 3.0 s is samples 24000 to 48000.
        const juce::Range<double> samples ((from - it->dataStart) * it->sampleRate, (to - it->dataStart) * it->sampleRate);
        peak = std::max (peak, it->pyramid->getPeakGain (0, samples));
    }
    return peak;
}

namespace timeline
{
bool Clip::operator== (const Clip& other) const
{
    return start == other.start && end == other.end && sourceOffset == other.sourceOffset && viewModel == other.viewModel
           && inputWaveform == other.inputWaveform && outputWaveform == other.outputWaveform && sourceId == other.sourceId
           && sameSegments (noiseReduction, other.noiseReduction) && sameBlocks (spectrumBlocks, other.spectrumBlocks)
           && levelReference == other.levelReference && inputLevels == other.inputLevels
           && noiseRoomAmount == other.noiseRoomAmount;
}

std::optional<int> LaneSummary::findSpotIndex (const ViewState& state, bool last) const
{
    const auto& selected = state.getSelectedSpots();
    if (selected.empty())
        return std::nullopt;

    // A spot's ref is only its kind and start time, so two sources can hold equal ones; the source
    // id tells them apart.
    const auto key = state.getClipId().isNotEmpty() ? state.getClipId() : currentSourceId;
    const auto& wanted = last ? selected.back() : selected.front();
    for (size_t i = 0; i < spots.size(); ++i)
        if (spots[i].ref == wanted && spots[i].sourceId == key)
            return static_cast<int> (i);
    return std::nullopt;
}

const SpotEntry* LaneSummary::stepSpot (const ViewState& state, int direction) const
{
    if (spots.empty() || direction == 0)
        return nullptr;
    // Steps leave from the edge of the selection that faces the direction: with spots 1 to 3 of 0
    // to 4 selected in order, forward gives 4 and backward gives 0.
    const auto index = findSpotIndex (state, direction > 0);
    // With nothing selected, or a selection not in this lane, both directions start at the first
    // spot.
    if (! index.has_value())
        return &spots.front();
    const auto next = *index + (direction > 0 ? 1 : -1);
    // No wrapping: a step past either end gives null.
    return next >= 0 && next < static_cast<int> (spots.size()) ? &spots[static_cast<size_t> (next)] : nullptr;
}

int LaneSummary::kindCount (FixKind kind) const
{
    for (const auto& [k, n] : kindCounts)
        if (k == kind)
            return n;
    return 0;
}

} // namespace timeline

juce::Range<double> TimelineModel::timeRange() const
{
    if (clips.empty())
        return {};
    // All clips are checked, as neither their order nor the last clip is assumed to give the
    // latest end.
    auto start = clips.front().start;
    auto end = clips.front().end;
    for (const auto& clip : clips)
    {
        start = std::min (start, clip.start);
        end = std::max (end, clip.end);
    }
    return { start, end };
}

const timeline::Clip* TimelineModel::currentClip() const
{
    return currentIndex >= 0 && currentIndex < static_cast<int> (clips.size()) ? &clips[static_cast<size_t> (currentIndex)] : nullptr;
}

std::shared_ptr<const ViewModel> TimelineModel::currentViewModel() const
{
    // The fallback is for a timeline without clips. With clips but no valid current index the
    // result is null.
    if (clips.empty())
        return fallbackViewModel;
    const auto* clip = currentClip();
    return clip != nullptr ? clip->viewModel : nullptr;
}

juce::String TimelineModel::clipName (int index) const
{
    return index >= 0 && index < static_cast<int> (clips.size()) ? clips[static_cast<size_t> (index)].sourceId : juce::String();
}

// Gives the index of the first clip of each source, in clip order: sources a, b, a give 0 and 1.
std::vector<int> TimelineModel::distinctSources() const
{
    std::vector<int> kept;
    for (size_t i = 0; i < clips.size(); ++i)
    {
        const auto seen = std::any_of (kept.begin(), kept.end(), [&] (int k) { return showSameSource (clips[static_cast<size_t> (k)], clips[i]); });
        if (! seen)
            kept.push_back (static_cast<int> (i));
    }
    return kept;
}

int TimelineModel::countDistinctSources() const { return static_cast<int> (distinctSources().size()); }

bool TimelineModel::isClipShowingSameSource (int index, const ViewState& state) const
{
    if (index < 0 || index >= static_cast<int> (clips.size()))
        return false;
    const auto& clip = clips[static_cast<size_t> (index)];
    // Selected spots with a clip id take priority over the current clip.
    if (! state.getSelectedSpots().empty() && state.getClipId().isNotEmpty())
        return clip.sourceId == state.getClipId();
    const auto* current = currentClip();
    return current != nullptr && showSameSource (clip, *current);
}

std::shared_ptr<const ViewModel> TimelineModel::viewModelForSelection (const ViewState& state) const
{
    if (! state.getSelectedSpots().empty() && state.getClipId().isNotEmpty())
    {
        for (const auto& clip : clips)
            if (clip.sourceId == state.getClipId())
                return clip.viewModel;
        // A selected source that is no longer on the timeline gives null rather than the current
        // clip's view model.
        return nullptr;
    }
    const auto* current = currentClip();
    return current != nullptr ? current->viewModel : nullptr;
}

std::optional<double> TimelineModel::progressOf (const ViewModel* viewModel, juce::Range<double> span) const
{
    for (const auto& entry : progress)
        if (entry.viewModel == viewModel && entry.start == span.getStart() && entry.end == span.getEnd())
            return entry.fraction;
    return std::nullopt;
}

timeline::LaneSummary TimelineModel::summariseLane (int laneId) const
{
    timeline::LaneSummary summary;
    summary.laneId = laneId;
    if (const auto* current = currentClip())
        summary.currentSourceId = current->sourceId;

    std::optional<juce::String> firstValueText;
    // Totals go by source, so a file used in three clips counts once. They cover the whole lane,
    // including spots outside the visible part of a clip, and so can exceed the number of spots
    // listed below.
    for (const auto index : distinctSources())
    {
        const auto& clip = clips[static_cast<size_t> (index)];
        const auto* lane = clip.viewModel != nullptr ? clip.viewModel->findLane (laneId) : nullptr;
        if (lane == nullptr)
            continue;

        if (! firstValueText.has_value())
            firstValueText = lane->valueText;
        else if (*firstValueText != lane->valueText)
            summary.valueTextDiffers = true;

        summary.spotCount += static_cast<int> (lane->spots.size());
        summary.editedCount += static_cast<int> (std::count_if (lane->spots.begin(), lane->spots.end(), [] (const SpotModel& s) { return s.edited; }));
        summary.edited = summary.edited || lane->edited;
        // Stays unset unless at least one lane has a count, which keeps "no count" apart from 0.
        if (lane->count.has_value())
            summary.count = summary.count.value_or (0) + *lane->count;
        for (const auto& kind : lane->kinds)
        {
            auto it = std::find_if (summary.kindCounts.begin(), summary.kindCounts.end(), [&] (const auto& e) { return e.first == kind.kind; });
            if (it == summary.kindCounts.end())
                summary.kindCounts.emplace_back (kind.kind, kind.count);
            else
                it->second += kind.count;
        }
    }

    std::vector<timeline::SpotEntry> entries;
    for (size_t i = 0; i < clips.size(); ++i)
    {
        const auto& clip = clips[i];
        const auto* lane = clip.viewModel != nullptr ? clip.viewModel->findLane (laneId) : nullptr;
        if (lane == nullptr)
            continue;
        // Converts source time to timeline time: for a clip at 10 s with offset 4 s the shift is
        // -6, so a spot at 5 s appears at 11 s. One that begins at 3.8 s and reaches into the clip
        // gets 9.8 s, before the clip's start.
        const auto shift = clip.sourceOffset - clip.start;
        // Keeps the visible span from turning negative if a clip ends before it starts.
        const auto shownEnd = std::max (clip.sourceOffset + (clip.end - clip.start), clip.sourceOffset);
        for (const auto& spot : lane->spots)
            if (spot.end > clip.sourceOffset && spot.start < shownEnd)
                entries.push_back ({ static_cast<int> (i), clip.sourceId, spot.ref, spot.start - shift });
    }
    // Sorting comes before removing duplicates, so the earliest appearance on the timeline is the
    // one kept. Being stable, it leaves spots at equal times in clip order.
    std::stable_sort (entries.begin(), entries.end(), [] (const auto& a, const auto& b) { return a.timelineStart < b.timelineStart; });

    for (const auto& entry : entries)
    {
        // The same spot seen through two clips of one source is listed once; equal refs from
        // different sources both stay.
        const auto duplicate = std::any_of (summary.spots.begin(), summary.spots.end(), [&] (const timeline::SpotEntry& kept)
        {
            return kept.ref == entry.ref
                   && showSameSource (clips[static_cast<size_t> (kept.clipIndex)], clips[static_cast<size_t> (entry.clipIndex)]);
        });
        if (! duplicate)
            summary.spots.push_back (entry);
    }
    return summary;
}
} // namespace bq_ui
