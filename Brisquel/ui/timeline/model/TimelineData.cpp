#include "TimelineData.h"

#include <algorithm>
#include <cmath>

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
    return 1;
}

const LaneTotals* TimelineModel::findLaneTotals (int laneId) const
{
    for (auto& totals : laneTotals)
        if (totals.laneId == laneId)
            return &totals;
    return nullptr;
}

juce::Range<double> TimelineModel::timeRange() const
{
    if (clips.empty())
        return {};
    auto lo = clips.front().start;
    auto hi = clips.front().end;
    for (auto& clip : clips)
    {
        lo = std::min (lo, clip.start);
        hi = std::max (hi, clip.end);
    }
    return { lo, std::max (lo, hi) };
}

std::optional<float> TimelineModel::regionProgress (const ViewModel* viewModel, double start, double end) const
{
    for (auto& entry : progress)
        if (entry.viewModel == viewModel && entry.start == start && entry.end == end)
            return entry.fraction;
    return defaultProgress;
}

namespace
{
    bool sameCurve (const CurveSegments& a, const CurveSegments& b)
    {
        return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                           [] (const CurveSegment& x, const CurveSegment& y)
                           { return x.start == y.start && x.step == y.step && x.values == y.values; });
    }
} // namespace

bool isSameClip (const TimelineClip& a, const TimelineClip& b)
{
    return a.start == b.start && a.end == b.end && a.sourceStart == b.sourceStart && a.viewModel == b.viewModel
           && a.audioIdentity == b.audioIdentity && a.sourceId == b.sourceId && a.inputPeaks == b.inputPeaks
           && a.outputPeaks == b.outputPeaks && a.spectrumBlocks.size() == b.spectrumBlocks.size()
           && sameCurve (a.removedLevel, b.removedLevel);
}

void assignClipKeys (const TimelineModel& previous, TimelineModel& next, juce::int64& counter)
{
    std::vector<bool> lent (previous.clips.size(), false);
    const auto lend = [&] (size_t j, TimelineClip& clip)
    {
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
        if (! found)
            clip.key = ++counter;
    }
}

bool TimelineModel::isClipShowingSameSource (size_t index) const
{
    if (index >= clips.size() || currentIndex >= clips.size())
        return false;
    const auto& a = clips[index];
    const auto& b = clips[currentIndex];
    if (a.sourceId.isNotEmpty() || b.sourceId.isNotEmpty())
        return a.sourceId == b.sourceId;
    return a.audioIdentity == b.audioIdentity;
}
} // namespace bq_ui::timeline
