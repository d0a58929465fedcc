/*
 * Places the selected spots of the open lane on the timeline. Spots are stored in source seconds,
 * and a clip shows its source from sourceOffset at timeline time start, so a source time t appears
 * at t - (sourceOffset - start). One function gives the enclosing span, one gives a span per spot,
 * and the last measures the room between the enclosing span and its clip's ends. They keep no
 * state and work from the model and view state passed in.
 */
#include "SelectedSpans.h"

#include <algorithm>
#include <limits>

namespace bq2::editor
{
namespace
{
    const bq_ui::LaneModel* openLane (const bq_ui::ViewModel& viewModel, const bq_ui::ViewState& state)
    {
        const auto lane = state.getSelectedLane();
        return lane ? viewModel.findLane (static_cast<int> (*lane)) : nullptr;
    }
} // namespace

std::optional<TimeSpan> selectedSpotsSpan (const bq_ui::TimelineModel& model, const bq_ui::ViewState& state)
{
    if (! state.getSelectedLane() || state.getSelectedSpots().empty())
        return std::nullopt;
    const auto viewModel = model.viewModelForSelection (state);
    const auto* lane = viewModel != nullptr ? openLane (*viewModel, state) : nullptr;
    if (lane == nullptr)
        return std::nullopt;

    std::optional<TimeSpan> span;
    for (const auto& ref : state.getSelectedSpots())
        if (const auto* spot = lane->findSpot (ref))
        {
            // A spot whose end lies before its start counts as empty at its start, so the joined
            // span never runs backwards.
            const double end = std::max (spot->end, spot->start);
            span = span ? TimeSpan { std::min (span->first, spot->start), std::max (span->second, end) } : TimeSpan { spot->start, end };
        }
    if (! span)
        return std::nullopt;

    for (int i = 0; i < static_cast<int> (model.clips.size()); ++i)
    {
        if (! model.isClipShowingSameSource (i, state))
            continue;
        const auto& clip = model.clips[static_cast<size_t> (i)];
        // With start 10, end 14 and sourceOffset 3 the offset is -7 and the source part shown is 3
        // to 7, so a span of 4 to 5 lands at 11 to 12. The result is not cut to the clip: 2 to 5
        // gives 9 to 12.
        const double offset = clip.sourceOffset - clip.start;
        const double sourceEnd = std::max (clip.sourceOffset + (clip.end - clip.start), clip.sourceOffset);
        if (span->first < sourceEnd && span->second > clip.sourceOffset)
            return TimeSpan { span->first - offset, std::max (span->second - offset, span->first - offset) };
    }
    return std::nullopt;
}

std::vector<TimeSpan> selectedSpotSpans (const bq_ui::TimelineModel& model, const bq_ui::ViewState& state)
{
    std::vector<TimeSpan> spans;
    if (! state.getSelectedLane())
        return spans;

    for (const auto& ref : state.getSelectedSpots())
        for (int i = 0; i < static_cast<int> (model.clips.size()); ++i)
        {
            const auto& clip = model.clips[static_cast<size_t> (i)];
            if (clip.viewModel == nullptr || ! model.isClipShowingSameSource (i, state))
                continue;
            const auto* lane = openLane (*clip.viewModel, state);
            const auto* spot = lane != nullptr ? lane->findSpot (ref) : nullptr;
            // The first usable clip of the source decides: when its open lane lacks the spot,
            // later clips are not tried for it.
            if (spot == nullptr)
                break;
            const double sourceEnd = clip.sourceOffset + (clip.end - clip.start);
            const bool overlaps = spot->start < sourceEnd && spot->end > clip.sourceOffset;
            // Lets a zero-length spot at the clip's first source moment count, which the strict
            // overlap test above turns down.
            const bool startsInside = spot->start >= clip.sourceOffset && spot->start < sourceEnd;
            if (! overlaps && ! startsInside)
                continue;
            const double shift = clip.sourceOffset - clip.start;
            spans.emplace_back (spot->start - shift, std::max (spot->end - shift, spot->start - shift));
            break;
        }

    std::sort (spans.begin(), spans.end());
    return spans;
}

std::pair<double, double> spotRoom (const bq_ui::TimelineModel& model, const bq_ui::ViewState& state)
{
    // As a limit passed to std::min, the largest double leaves the other value unchanged, so
    // callers need no special case.
    constexpr double none = std::numeric_limits<double>::max();
    const auto span = selectedSpotsSpan (model, state);
    if (! span)
        return { none, none };

    for (int i = 0; i < static_cast<int> (model.clips.size()); ++i)
    {
        const auto& clip = model.clips[static_cast<size_t> (i)];
        if (model.isClipShowingSameSource (i, state) && span->first < clip.end && span->second > clip.start)
            return { std::max (span->first - clip.start, 0.0), std::max (clip.end - span->second, 0.0) };
    }
    return { none, none };
}
} // namespace bq2::editor
