/*
 * Answers lookups on a finished view model without changing it. The find methods search linearly
 * and return the first match, or null; their pointers lead into the model's own vectors, so the
 * caller must keep the model alive while using them. Curve lookups either choose one of the
 * model's curves by id or read a sample at a given time.
 */
#include "ViewModel.h"

#include <algorithm>
#include <cmath>

namespace bq_ui
{
const LaneKind* LaneModel::findKind (FixKind kind) const
{
    const auto it = std::find_if (kinds.begin(), kinds.end(), [kind] (const LaneKind& k) { return k.kind == kind; });
    return it != kinds.end() ? &*it : nullptr;
}

const SpotModel* LaneModel::findSpot (const SpotRef& ref) const
{
    const auto it = std::find_if (spots.begin(), spots.end(), [&ref] (const SpotModel& s) { return s.ref == ref; });
    return it != spots.end() ? &*it : nullptr;
}

std::vector<SpotRef> LaneModel::spotRefs() const
{
    std::vector<SpotRef> refs;
    refs.reserve (spots.size());
    for (const auto& spot : spots)
        refs.push_back (spot.ref);
    return refs;
}

const LaneModel* ViewModel::findLane (int id) const
{
    const auto it = std::find_if (lanes.begin(), lanes.end(), [id] (const LaneModel& l) { return l.id == id; });
    return it != lanes.end() ? &*it : nullptr;
}

const FixCurve* ViewModel::findFixCurve (FixKind kind) const
{
    const auto it = std::find_if (fixCurves.begin(), fixCurves.end(), [kind] (const FixCurve& c) { return c.kind == kind; });
    return it != fixCurves.end() ? &*it : nullptr;
}

// An unknown lane and a lane without spots both give an empty list.
std::vector<SpotRef> ViewModel::spotRefsOfLane (int id) const
{
    const auto* lane = findLane (id);
    return lane != nullptr ? lane->spotRefs() : std::vector<SpotRef>();
}

// The reference is to a member of this model and is valid only as long as the model.
const std::vector<CurveSegment>& ViewModel::curveOfId (int curveId) const
{
    switch (curveId)
    {
        case 1: return mouthNoiseCurve;
        case 2: return noiseRoomCurve;
        case 3: return toneCurve;
        default: return rideCurve;
    }
}

// Moves the contents out of the argument, so the caller should not go on using that model.
std::shared_ptr<const ViewModel> makeSharedViewModel (ViewModel&& model)
{
    return std::make_shared<const ViewModel> (std::move (model));
}

namespace timeline
{
// A segment covers its start but not its end, so a time where two segments meet belongs to the
// later one. Where segments overlap, the first in the list wins.
std::optional<float> curveValueAt (const std::vector<CurveSegment>& segments, double t)
{
    for (const auto& segment : segments)
    {
        if (! (segment.step > 0.0) || segment.values.empty())
            continue;
        const auto end = segment.start + static_cast<double> (segment.values.size()) * segment.step;
        if (t >= segment.start && t < end)
        {
            // With start 2.0 and step 0.01, a time of 2.034 falls in frame 3. The min below guards
            // against rounding in the division that would give an index one past the last value.
            const auto index = static_cast<size_t> (std::floor ((t - segment.start) / segment.step));
            return segment.values[std::min (index, segment.values.size() - 1)];
        }
    }
    return std::nullopt;
}
} // namespace timeline
} // namespace bq_ui
