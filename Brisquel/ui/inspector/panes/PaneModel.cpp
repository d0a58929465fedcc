/*
 * Looks up spots and lanes in the plain view values and steps through a lane's spots in the order
 * of its summary. In SpotSummary the stepping builds on currentIndex: stepIndex moves one place
 * from it, and select hands a spot and its clip to the ViewState. A clips list that is not empty
 * must run parallel to spots, entry for entry.
 */
#include "PaneModel.h"

#include <algorithm>

namespace bq_ui::inspector
{
// The result points into items, so it is valid only until that vector changes.
const SpotItem* LaneView::findItem (const SpotRef& ref) const
{
    for (const auto& item : items)
        if (item.ref == ref)
            return &item;
    return nullptr;
}

std::vector<SpotRef> LaneView::refs() const
{
    std::vector<SpotRef> result;
    for (const auto& item : items)
        result.push_back (item.ref);
    return result;
}

const LaneView* ClipView::findLane (LaneId lane) const
{
    for (const auto& l : lanes)
        if (l.lane == lane)
            return &l;
    return nullptr;
}

std::vector<LaneId> ClipView::availableLanes() const
{
    // One available kind is enough for a lane to be listed, and the order is that of
    // getShownLanes.
    std::vector<LaneId> result;
    for (auto lane : getShownLanes())
    {
        const auto& kinds = getKindsOfLane (lane);
        if (std::any_of (kinds.begin(), kinds.end(), [&] (FixKind k)
                         { return std::find (availableFixes.begin(), availableFixes.end(), k) != availableFixes.end(); }))
            result.push_back (lane);
    }
    return result;
}

int SpotSummary::kindValue (SpotKind kind) const
{
    return (int) std::count_if (spots.begin(), spots.end(), [&] (const SpotRef& s) { return s.kind == kind; });
}

std::optional<int> SpotSummary::currentIndex (const ViewState& state) const
{
    const auto& selected = state.getSelectedSpots();
    if (selected.size() != 1)
        return std::nullopt;
    // over several clips the same reference can name spots of different recordings
    const auto clip = state.getClipId().isNotEmpty() ? state.getClipId() : currentClip;
    // With the same reference at 0 in clip "x" and at 1 in clip "y", a selection in "y" gives 1;
    // without the clip test it would give 0.
    for (size_t i = 0; i < spots.size(); ++i)
        if (spots[i] == selected.front() && (clips.empty() || clips[i] == clip))
            return (int) i;
    return std::nullopt;
}

std::optional<size_t> SpotSummary::stepIndex (const ViewState& state, int direction) const
{
    const auto index = currentIndex (state);
    if (! index.has_value())
        return std::nullopt;
    // Signed on purpose: a step back from 0 gives -1, which the range check turns into nothing, so
    // stepping never wraps round.
    const int next = *index + (direction < 0 ? -1 : 1);
    if (next < 0 || next >= (int) spots.size())
        return std::nullopt;
    return (size_t) next;
}

std::optional<SpotRef> SpotSummary::stepFrom (const ViewState& state, int direction) const
{
    if (const auto next = stepIndex (state, direction))
        return spots[*next];
    return std::nullopt;
}

juce::String SpotSummary::clipOf (size_t index, const ViewState& state) const
{
    return index < clips.size() ? clips[index] : state.getClipId();
}

void SpotSummary::select (size_t index, ViewState& state) const
{
    if (index < spots.size())
        state.selectSpot (spots[index], clipOf (index, state));
}
} // namespace bq_ui::inspector
