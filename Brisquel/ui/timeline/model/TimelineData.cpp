/*
 * Derives display values from the editor's timeline model, such as peaks, percentiles, the meter,
 * lane totals and a current index kept in range. prepareForView and assignClipKeys change the
 * model they are given; the other functions only read. Keys carry over from the previous model, so
 * that model must still hold its clips and keys when the next one is keyed.
 */
#include "TimelineData.h"

#include <Brisquel/ui/editor/view/FixKinds.h>
#include <Brisquel/ui/editor/view/ViewSettings.h>

#include <algorithm>

namespace bq_ui::timeline
{
int analysisStateOf (ChunkStatus status)
{
    switch (status)
    {
        case ChunkStatus::analysed: return 0;
        case ChunkStatus::analysing: return 2;
        case ChunkStatus::failed: return 3;
        case ChunkStatus::queued:
        case ChunkStatus::pending: return 1;
    }
    // A status without a case above shows as waiting.
    return 1;
}

float WaveformPeaks::peak (double start, double end) const
{
    // An end before the start collapses to an empty range at the start: (5, 3) reads { 5, 5 }.
    return peakInRange (sources, { start, std::max (start, end) });
}

const void* audioIdentityOf (const Clip& clip)
{
    return clip.inputWaveform.empty() ? nullptr : clip.inputWaveform.front().peaks.get();
}

std::optional<std::array<float, 3>> percentilesOf (const std::shared_ptr<const LevelTable>& table)
{
    if (table == nullptr || table->getTotal() == 0)
        return std::nullopt;
    const auto p = table->percentiles();
    return std::array<float, 3> { p.p50, p.p90, p.p98 };
}

bool isSameClip (const Clip& a, const Clip& b)
{
    return a == b;
}

std::optional<Meter> meterOf (const TimelineModel& model)
{
    if (! model.tempoValid)
        return std::nullopt;
    const Meter meter { model.bpm, model.timeSigNumerator, model.timeSigDenominator };
    return meter.isValid() ? std::optional<Meter> (meter) : std::nullopt;
}

bool showsBars (const TimelineModel& model)
{
    return model.timelineUnit == (int) TimelineUnit::Bars && meterOf (model).has_value();
}

std::vector<LaneTotals> laneTotalsOf (const TimelineModel& model)
{
    std::vector<LaneTotals> totals;
    if (model.countDistinctSources() <= 1)
        return totals;
    for (const auto& lane : getLaneInfos())
    {
        const auto summary = model.summariseLane ((int) lane.id);
        totals.push_back ({ summary.laneId, summary.edited, summary.count, summary.valueTextDiffers });
    }
    return totals;
}

void prepareForView (TimelineModel& model)
{
    if (model.clips.empty() && model.fallbackViewModel != nullptr)
    {
        Clip placeholder;
        placeholder.viewModel = model.fallbackViewModel;
        model.clips.push_back (std::move (placeholder));
    }
    model.currentIndex = (int) currentIndexOf (model);
}

size_t currentIndexOf (const TimelineModel& model)
{
    // The inner max keeps the upper limit at 0 without clips, where size - 1 would be -1. With 3
    // clips, 7 becomes 2 and -1 becomes 0.
    return (size_t) juce::jlimit (0, std::max (0, (int) model.clips.size() - 1), model.currentIndex);
}

void assignClipKeys (const TimelineModel& previous, TimelineModel& next, std::int64_t& counter)
{
    std::vector<bool> lent (previous.clips.size(), false);
    const auto lend = [&] (size_t j, Clip& clip)
    {
        // Key 0 marks a clip that was never keyed, so it is not lent. The lent flag keeps two
        // equal clips from ending up with one key.
        if (j >= previous.clips.size() || lent[j] || previous.clips[j].key == 0 || ! isSameClip (previous.clips[j], clip))
            return false;
        lent[j] = true;
        clip.key = previous.clips[j].key;
        return true;
    };
    for (size_t i = 0; i < next.clips.size(); ++i)
    {
        auto& clip = next.clips[i];
        if (lend (i, clip))
            continue;
        auto found = false;
        for (size_t j = 0; j < previous.clips.size() && ! found; ++j)
            found = lend (j, clip);
        // Incrementing before use makes a counter of 0 hand out 1, which leaves 0 free to mean "no
        // key".
        if (! found)
            clip.key = ++counter;
    }
}
} // namespace bq_ui::timeline
