/*
 * Finds the spot part under a point in a lane row or the voice row, and turns that hit into a
 * pointer kind and a mouse cursor. spotBarRect() and valueHandleY() supply geometry the hit tests
 * measure against, so changing them also moves what can be grabbed. Both hit tests need a valid
 * mapping and walk the spots backwards, so the last of several overlapping spots is met first. Two
 * further functions compare old and new state: which lanes changed, and which fade a change of
 * hear mode needs.
 */
#include "TimelineLayout.h"

#include <Brisquel/ui/timeline/geometry/LaneScales.h>

#include <cmath>

namespace bq_ui::timeline
{
namespace
{
    float depthScale (SpotKind kind)
    {
        switch (kind)
        {
            case SpotKind::Breath: return 24.0f;
            case SpotKind::Sibilant: return 18.0f;
            case SpotKind::Pop: return 30.0f;
            case SpotKind::Pause:
            default: return 60.0f;
        }
    }

    bool showsSpots (const LaneModel& lane)
    {
        return laneDrawKind (lane.id) == 1;
    }

    SpotHit hitOf (const SpotModel& spot, int part, bool present = true)
    {
        return { spot.ref, part, 0.0f, present };
    }
} // namespace

bool SpotHitOptions::isSelected (const SpotRef& ref) const
{
    // No list and an empty list differ: without a list all spots count as selected, with an empty
    // one none does.
    if (! selected.has_value())
        return true;
    for (auto& s : *selected)
        if (s == ref)
            return true;
    return false;
}

juce::Rectangle<float> spotSpanRect (const SpotModel& spot, const TimeMapping& mapping, float h)
{
    const auto x0 = mapping.xForTime (spot.start);
    const auto x1 = mapping.xForTime (spot.end);
    return { (float) x0, 0.0f, (float) (std::max (x1, x0 + 3) - x0), h };
}

float spotDepth (const SpotModel& spot)
{
    // The sign is flipped because reductions are negative: a breath at -12 dB gives 12 / 24 = 0.5.
    // Positive values clamp to 0.
    return juce::jlimit (0.0f, 1.0f, -spot.valueDb / depthScale (spot.ref.kind));
}

juce::Rectangle<float> spotBarRect (const SpotModel& spot, const TimeMapping& mapping, float h)
{
    const auto x0 = mapping.xForTime (spot.start);
    const auto x1 = mapping.xForTime (spot.end);
    // Keeps very short spots at least 4 px wide, so they can still be seen and hit.
    const auto width = std::max ({ x1, x0 + 4, x0 }) - x0;
    // The bar is 10 to 32 px high in a 44 px lane and scales with the lane. At depth 0.5 it is 0.5
    // * 22 + 10 = 21 px high and starts at round (21 * 0.5) = 11.
    const auto bar = std::round (h / 44.0f * (spotDepth (spot) * 22.0f + 10.0f));
    const auto top = std::round ((h - 2.0f - bar) * 0.5f);
    return { (float) x0, top, (float) width, bar };
}

bool spotIsNear (const SpotModel& spot, const TimeMapping& mapping, float x, float margin)
{
    // A cheap test in time that skips far spots before any rectangle is built. The margin must
    // cover the caller's grab distance plus its minimum width: 6 + 4 = 10 for lanes, 4 + 3 = 7 for
    // the voice row.
    return spot.start <= mapping.timeForX (x + margin + 1.0f) && spot.end >= mapping.timeForX (x - margin - 1.0f);
}

SpotHit hitLaneSpot (const LaneModel& lane, const TimeMapping& mapping, float h, juce::Point<float> p, const SpotHitOptions& options)
{
    if (! showsSpots (lane) || ! mapping.isValid())
        return {};

    std::optional<SpotHit> edge;
    float edgeDistance = 0.0f;
    for (auto it = lane.spots.rbegin(); it != lane.spots.rend(); ++it)
    {
        const auto& spot = *it;
        if (! spotIsNear (spot, mapping, p.x, 10.0f))
            continue;
        const auto r = spotBarRect (spot, mapping, h);
        // A body hit ends the search at once, while edges wait for the loop to finish, so a bar
        // under the pointer beats a neighbour's edge however near that is.
        if (p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() && p.y < r.getBottom())
            return hitOf (spot, spotBody);

        // Edges can also be grabbed up to 6 px above or below the bar.
        if (! (r.getY() - 6.0f <= p.y && p.y < r.getBottom() + 6.0f))
            continue;
        std::optional<std::pair<int, float>> candidate;
        const auto leftDistance = r.getX() - p.x;
        const auto rightDistance = p.x - r.getRight();
        // For a bar from 100 to 140, x = 95 is the start edge at distance 5 and x = 143 the end
        // edge at distance 3.
        if (leftDistance > 0.0f && leftDistance <= 6.0f)
            candidate = { spotStartEdge, leftDistance };
        else if (rightDistance >= 0.0f && rightDistance < 6.0f)
            candidate = { spotEndEdge, rightDistance };
        // The nearest edge wins; on a tie the spot met first, later in the list, is kept.
        if (candidate && (! edge || candidate->second < edgeDistance))
        {
            // Near an unselected spot the hit is its body, so the resize pointer appears only for
            // selected spots.
            edge = hitOf (spot, options.isSelected (spot.ref) ? candidate->first : spotBody);
            edgeDistance = candidate->second;
        }
    }
    return edge.value_or (SpotHit {});
}

SpotHit hitVoiceSpot (const LaneModel& lane, const TimeMapping& mapping, float h, juce::Point<float> p, const SpotHitOptions& options)
{
    if (! showsSpots (lane) || ! mapping.isValid() || ! (0.0f <= p.y && p.y < h))
        return {};

    std::optional<SpotHit> inner, handle, body, outer;
    float innerDistance = 0.0f, outerDistance = 0.0f;
    float bodyGap = 0.0f;
    const auto secondsPerPixel = mapping.secondsPerPixel();

    for (auto it = lane.spots.rbegin(); it != lane.spots.rend(); ++it)
    {
        const auto& spot = *it;
        if (! spotIsNear (spot, mapping, p.x, 7.0f))
            continue;
        const auto selected = options.isSelected (spot.ref);
        // Unselected spots narrower than the minimum are passed over: 0.02 s at 0.01 s per pixel
        // is 2 px, too narrow for a minimum of 3. Selected ones are tested at any width.
        if (! selected && options.minimumWidth > 0.0f && (spot.end - spot.start) / secondsPerPixel < options.minimumWidth)
            continue;

        const auto x0 = mapping.xForTime (spot.start);
        const auto w = (float) (std::max ({ mapping.xForTime (spot.end), x0 + 3, x0 }) - x0);
        const auto left = p.x - (float) x0;
        const auto right = p.x - ((float) x0 + w);

        if (0.0f <= left && right < 0.0f)
        {
            // The grab zone inside each edge leaves at least 3 px of body between the two: 4 px
            // for a width of 20, 2 px for a width of 7, none for a width of 3. Unselected spots
            // have no such zone.
            const auto g = selected ? juce::jlimit (0.0f, 4.0f, (w - 3.0f) * 0.5f) : 0.0f;
            // Once a body has been found, that topmost spot decides: if it has no grab zone, the
            // edges of spots beneath it are not offered through it.
            const auto testEdges = body ? bodyGap > 0.0f : g > 0.0f;
            if (testEdges)
            {
                if (left < g)
                {
                    if (! inner || left < innerDistance)
                        inner = hitOf (spot, spotStartEdge), innerDistance = left;
                }
                else if (right >= -g)
                {
                    if (! inner || -right < innerDistance)
                        inner = hitOf (spot, spotEndEdge), innerDistance = -right;
                }
            }
            // The value handle exists only in state 0 and reaches 5.5 px above and below its line.
            if (! handle && spot.state == 0 && std::abs (p.y - valueHandleY (spot, h)) <= 5.5f)
                handle = hitOf (spot, spotValueHandle);
            if (! body)
                body = hitOf (spot, spotBody), bodyGap = g;
        }
        else if (selected)
        {
            // Outside the mark, the edges of a selected spot can be grabbed for another 4 px; the
            // nearest one wins.
            if (left >= -4.0f && left < 0.0f)
            {
                if (! outer || -left < outerDistance)
                    outer = hitOf (spot, spotStartEdge), outerDistance = -left;
            }
            else if (right >= 0.0f && right < 4.0f)
            {
                if (! outer || right < outerDistance)
                    outer = hitOf (spot, spotEndEdge), outerDistance = right;
            }
        }
    }
    // The order is the precedence: inner edges, then the handle, then the body. Outer edges come
    // last, so they do not take the pointer from a spot that is directly under it.
    for (auto* candidate : { &inner, &handle, &body, &outer })
        if (candidate->has_value())
            return **candidate;
    return {};
}

float laneFloorDb (SpotKind kind)
{
    switch (kind)
    {
        case SpotKind::Sibilant: return -24.0f;
        case SpotKind::Pop: return -36.0f;
        case SpotKind::Pause:
        case SpotKind::Breath:
        default: return -60.0f;
    }
}

float valueHandleY (const SpotModel& spot, float h)
{
    // The handle runs from y = 34 for 0 dB to 16 px above the bottom for the floor, with at least
    // 20 px of travel. In a 180 px row a breath at -30 dB sits at 130 * 0.5 + 34 = 99.
    return std::round (std::max (h - 50.0f, 20.0f) * juce::jlimit (0.0f, 1.0f, spot.valueDb / laneFloorDb (spot.ref.kind)) + 34.0f);
}

float valueForHandleY (SpotKind kind, float y, float h)
{
    // The inverse of valueHandleY() apart from its rounding, so both must keep the same 34, 50 and
    // 20: y = 99 in a 180 px row gives -30 dB for a breath. Positions beyond the travel clamp to 0
    // dB or the floor.
    return laneFloorDb (kind) * juce::jlimit (0.0f, 1.0f, (y - 34.0f) / std::max (h - 50.0f, 20.0f));
}

PointerKind pointerKindForLaneHit (const SpotHit& hit)
{
    if (! hit.present)
        return PointerKind::laneHand;
    switch (hit.part)
    {
        case spotBody: return PointerKind::spotHand;
        case spotStartEdge:
        case spotEndEdge: return PointerKind::resizeSides;
        case spotValueHandle: return PointerKind::resizeValue;
        default: return PointerKind::arrow;
    }
}

PointerKind pointerKindForVoiceHit (const SpotHit& hit, bool alreadySelected)
{
    if (! hit.present)
        return PointerKind::beam;
    switch (hit.part)
    {
        // Over a spot that is already selected, the pointer is the same beam as over empty voice.
        case spotBody: return alreadySelected ? PointerKind::beam : PointerKind::spotHand;
        case spotStartEdge:
        case spotEndEdge: return PointerKind::resizeSides;
        case spotValueHandle: return PointerKind::resizeValue;
        default: return PointerKind::arrow;
    }
}

juce::MouseCursor cursorFor (PointerKind kind)
{
    switch (kind)
    {
        case PointerKind::laneHand:
        case PointerKind::spotHand:
        case PointerKind::loopHand: return juce::MouseCursor::PointingHandCursor;
        case PointerKind::beam: return juce::MouseCursor::IBeamCursor;
        case PointerKind::resizeSides: return juce::MouseCursor::LeftRightResizeCursor;
        case PointerKind::resizeValue: return juce::MouseCursor::UpDownResizeCursor;
        case PointerKind::arrow:
        default: return juce::MouseCursor::NormalCursor;
    }
}

std::vector<int> changedLanes (const TimelineModel& before, const TimelineModel& after)
{
    if (before.clips.size() != after.clips.size())
        return {};
    for (size_t i = 0; i < after.clips.size(); ++i)
    {
        const auto& a = before.clips[i];
        const auto& b = after.clips[i];
        // Clips are compared by position in the list. Ruling out null view models here lets the
        // second loop dereference them unchecked.
        if (a.start != b.start || a.end != b.end || a.sourceOffset != b.sourceOffset || a.viewModel == nullptr || b.viewModel == nullptr)
            return {};
    }

    std::vector<int> ids;
    const auto add = [&ids] (int id)
    {
        // Several clips can report the same lane, so an id is added once.
        if (std::find (ids.begin(), ids.end(), id) == ids.end())
            ids.push_back (id);
    };
    for (size_t i = 0; i < after.clips.size(); ++i)
    {
        const auto& oldModel = *before.clips[i].viewModel;
        const auto& newModel = *after.clips[i].viewModel;
        for (auto& lane : newModel.lanes)
        {
            // The null test must come first, as the rest reads through the pointer. Comparing the
            // sizes here also lets the loops below index both lists with one counter.
            const auto* old = oldModel.findLane (lane.id);
            auto differs = old == nullptr || oldModel.bypassed != newModel.bypassed
                           || old->enabled != lane.enabled || old->kinds.size() != lane.kinds.size()
                           || old->spots.size() != lane.spots.size();
            for (size_t k = 0; ! differs && k < lane.kinds.size(); ++k)
                differs = old->kinds[k].kind != lane.kinds[k].kind || old->kinds[k].enabled != lane.kinds[k].enabled;
            // For spots only kind and state are compared; a changed time or level does not mark
            // the lane.
            for (size_t k = 0; ! differs && k < lane.spots.size(); ++k)
                differs = old->spots[k].ref.kind != lane.spots[k].ref.kind || old->spots[k].state != lane.spots[k].state;
            if (differs)
                add (lane.id);
        }
    }
    return ids;
}

int hearTransitionKind (int oldMode, int newMode, bool targetChanged)
{
    // Staying in mode 2 needs a fade only if the target changed. Otherwise, going from 0 to 1 is a
    // plain fade, and entering or leaving mode 2 uses the snapshot.
    if (oldMode == newMode)
        return newMode == 2 && targetChanged ? 2 : 0;
    return oldMode < 2 && newMode < 2 ? 1 : 2;
}
} // namespace bq_ui::timeline
