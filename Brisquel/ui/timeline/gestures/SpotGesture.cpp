/*
 * Turns one press, drag and release over a lane's spots into a list of lane edits. press picks a
 * mode from the part that was hit and copies the context and the spot; drag waits for the movement
 * threshold, asks editsAt for the edit at the pointer and drops repeats; release runs a last drag
 * and closes the bracket. A double click can finish the gesture at once, and its edit is then read
 * through pending instead of coming from drag. Changes are measured from the state at the press,
 * not from the previous edit, so each edit replaces the one before it rather than adding to it.
 */
#include "SpotGesture.h"

#include <Brisquel/ui/timeline/geometry/LaneScales.h>

#include <cmath>

namespace bq_ui::timeline
{
namespace
{
    constexpr float dragThreshold = 3.0f;
    constexpr float snapPixels = 4.0f;
    // Seconds; a resize keeps at least this much between the two edges.
    constexpr double shortestSpot = 0.03;

    bool sameSpots (const std::vector<SpotRef>& a, const std::vector<SpotRef>& b)
    {
        return a.size() == b.size() && std::equal (a.begin(), a.end(), b.begin());
    }

    // Doubling, rounding and halving gives steps of 0.5: 2.3 becomes 4.6, then 5, then 2.5.
    float roundToHalfDb (float db)
    {
        return std::round (2.0f * db) / 2.0f;
    }
} // namespace

// Covers each field, since drag relies on it to drop an edit equal to the last one sent. The order
// of the spots counts too.
bool LaneEdit::operator== (const LaneEdit& o) const
{
    return type == o.type && clipIndex == o.clipIndex && laneId == o.laneId && sameSpots (spots, o.spots) && kind == o.kind
           && time == o.time && deltaSeconds == o.deltaSeconds && range == o.range && deltaDb == o.deltaDb;
}

LaneEdit SpotGesture::edit (LaneEditType type) const
{
    LaneEdit e;
    e.type = type;
    e.clipIndex = context.clipIndex;
    e.laneId = context.lane.id;
    return e;
}

SpotGesture SpotGesture::press (const SpotPressContext& context, juce::Point<float> p, int clicks)
{
    SpotGesture g;
    g.context = context;
    g.pressPos = p;
    const auto& mapping = context.sourceMapping;
    // The gesture returned here stays in modeNone, so drag and release yield no edits.
    if (laneDrawKind (context.lane.id) != 1 || ! mapping.isValid())
        return g;

    const SpotHitOptions options { context.selected, 12.0f };
    g.hit = context.overVoice ? hitVoiceSpot (context.lane, mapping, context.rowHeight, p, options)
                              : hitLaneSpot (context.lane, mapping, context.rowHeight, p, options);

    if (clicks >= 2)
    {
        // A double click on empty lane space adds a spot at the pointer, held inside the source
        // range. Over the voice it does nothing. On a spot's body or edge it falls through and
        // acts like a single press.
        if (! g.hit.present)
        {
            if (context.overVoice)
                return g;
            auto add = g.edit (LaneEditType::add);
            add.kind = context.addKind;
            add.time = juce::jlimit (context.sourceStart, context.sourceEnd, mapping.timeForX (p.x));
            g.pendingEdits = { add };
            g.mode = modeFinished;
            return g;
        }
        if (g.hit.part == spotValueHandle)
        {
            auto use = g.edit (LaneEditType::useSuggested);
            use.spots = { g.hit.ref };
            g.pendingEdits = { use };
            g.mode = modeFinished;
            return g;
        }
    }

    if (! g.hit.present)
    {
        g.mode = context.overVoice ? modeNone : modeBand;
        return g;
    }

    const auto* found = context.lane.findSpot (g.hit.ref);
    if (found == nullptr)
    {
        g.hit = {};
        return g;
    }
    g.item = *found;
    switch (g.hit.part)
    {
        case spotBody:
            // The hit area of a body can be larger than its drawn bar. A press inside the bar
            // leaves the choice between level and band to the drag direction; one outside it
            // starts a band.
            g.mode = context.overVoice                                               ? modeNone
                     : spotBarRect (*found, mapping, context.rowHeight).contains (p) ? modePressedBar
                                                                                     : modeBand;
            break;
        case spotStartEdge:
        case spotEndEdge: g.mode = modeResizing; break;
        case spotValueHandle: g.mode = modeHandleLevel; break;
        default: break;
    }

    const auto isSelected = std::find (context.selected.begin(), context.selected.end(), g.hit.ref) != context.selected.end();
    // Needs the mode set above. A resize acts on the pressed spot alone, even within a larger
    // selection; a level change takes the whole selection if the pressed spot belongs to it.
    if (g.mode == modeResizing || ! isSelected || context.selected.size() < 2)
        g.targets = { g.hit.ref };
    else
        g.targets = context.selected;
    return g;
}

std::vector<LaneEdit> SpotGesture::drag (juce::Point<float> pos)
{
    if (mode == modeFinished)
        return {};

    if (! moved)
    {
        const auto dx = std::abs (pos.x - pressPos.x);
        const auto dy = std::abs (pos.y - pressPos.y);
        // A band needs sideways movement, so a purely vertical drag stays a click. Once set, moved
        // stays set, even if the pointer returns to the press position.
        if (mode == modeBand)
        {
            moved = dx >= dragThreshold;
        }
        else if (dx >= dragThreshold || dy >= dragThreshold)
        {
            moved = true;
            // The direction at the moment the threshold is passed decides for the rest of the
            // drag: 2 px across and 5 px down changes the level, 5 across and 2 down draws a band,
            // and a tie draws a band.
            if (mode == modePressedBar)
                mode = dx < dy ? modeBarLevel : modeBand;
        }
    }
    if (mode == modeNone || ! moved)
        return {};

    if (mode == modeBand)
    {
        bandStart = std::min (pos.x, pressPos.x);
        bandEnd = std::max (pos.x, pressPos.x);
        bandActive = true;
    }

    auto edits = editsAt (pos);
    if (edits.empty())
        return {};
    // Compared before beginEdit is inserted, so front is the real edit both here and in
    // lastEmitted.
    if (lastEmitted.has_value() && *lastEmitted == edits.front())
        return {};
    lastEmitted = edits.front();

    // The bracket opens with the first real edit, so a press that changes nothing sends neither
    // beginEdit nor endEdit. Selecting by band needs no bracket.
    if (mode != modeBand && ! editBegun)
    {
        editBegun = true;
        auto begin = edit (LaneEditType::beginEdit);
        begin.spots = targets;
        edits.insert (edits.begin(), begin);
    }
    return edits;
}

std::vector<LaneEdit> SpotGesture::editsAt (juce::Point<float> pos) const
{
    const auto& mapping = context.sourceMapping;
    switch (mode)
    {
        case modeBand:
        {
            const auto lo = std::min (pos.x, pressPos.x);
            const auto hi = std::max (pos.x, pressPos.x);
            auto select = edit (LaneEditType::select);
            for (auto& spot : context.lane.spots)
            {
                if (spot.end <= context.sourceStart || spot.start >= context.sourceEnd)
                    continue;
                const auto bar = spotBarRect (spot, mapping, context.rowHeight);
                // Bars that merely touch the band's edge are left out. A band over no bars still
                // returns a select edit, with an empty spot list.
                if (lo < bar.getRight() && bar.getX() < hi)
                    select.spots.push_back (spot.ref);
            }
            return { select };
        }
        case modeResizing:
        {
            if (! item.has_value())
                return {};
            auto t = juce::jlimit (context.sourceStart, context.sourceEnd, mapping.timeForX (pos.x));
            const auto startEdge = hit.part == spotStartEdge;
            // Within snapPixels on screen the edge jumps to the detected one, so the reach in
            // seconds shrinks as the zoom grows.
            if (item->detectedRange.has_value())
            {
                const auto target = startEdge ? item->detectedRange->getStart() : item->detectedRange->getEnd();
                if (target >= context.sourceStart && target < context.sourceEnd
                    && std::abs ((float) mapping.xForTime (target) - pos.x) <= snapPixels)
                    t = target;
            }
            const auto s = item->start;
            const auto e = std::max (item->end, item->start);
            auto resize = edit (LaneEditType::resize);
            resize.spots = targets;
            // The dragged edge stops short of the other: for a spot from 1.00 to 1.50 s, pulling
            // the start to 1.49 gives 1.47.
            resize.range = startEdge ? juce::Range<double> { std::min (t, e - shortestSpot), e }
                                     : juce::Range<double> { s, std::max (t, s + shortestSpot) };
            return { resize };
        }
        case modeBarLevel:
        case modeHandleLevel:
        {
            if (! item.has_value())
                return {};
            const auto kind = item->ref.kind;
            auto change = edit (LaneEditType::changeValue);
            change.spots = targets;
            // Dragging the bar is relative: 120 px upwards adds the full size of the lane's floor,
            // so with a floor of −24 dB, 30 px would add 6 dB.
            if (mode == modeBarLevel)
                change.deltaDb = roundToHalfDb ((pressPos.y - pos.y) / 120.0f * -laneFloorDb (kind));
            else
                change.deltaDb = roundToHalfDb (valueForHandleY (kind, pos.y, context.rowHeight)) - item->valueDb;
            return { change };
        }
        default: return {};
    }
}

std::vector<LaneEdit> SpotGesture::release (juce::Point<float> pos)
{
    // Applies the release position first, so a pointer that moved since the last drag still
    // counts. One call may thus return beginEdit, the change and endEdit together.
    auto edits = drag (pos);
    bandActive = false;
    if (editBegun)
    {
        edits.push_back (edit (LaneEditType::endEdit));
        editBegun = false;
    }
    return edits;
}
} // namespace bq_ui::timeline
