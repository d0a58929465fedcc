/*
 * Holds what the editor currently shows and plays: selected lane and spots, spot kind, input or
 * output view, listen choices and zoom. Methods change the fields first and then call notify, so
 * listeners see a finished state; setters such as setShowOutput and setZoom stay silent when
 * nothing changes. The selection methods keep selected spots in one lane, the selected one, sorted
 * by start. Zoom is stored as asked for and fitted to the total range only when read through
 * zoomedRange. validate brings the state back in line when the set of available fixes changes.
 */
#include "ViewState.h"

#include <algorithm>
#include <cmath>

namespace bq_ui
{
namespace
{
// Starts this close count as equal, so small rounding differences don't make one spot look like
// two: 1.0 and 1.0000004 match.
constexpr double sameStartTolerance = 1.0e-6;
constexpr double minimumZoomLength = 0.05;

bool laneHasKind (LaneId lane, FixKind kind)
{
    const auto& kinds = getKindsOfLane (lane);
    return std::find (kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Moves a window inside total without changing its length: with total 0 to 10 and length 4, a
// start of 8 becomes 6. The length must not exceed that of total, or the result would begin before
// it.
double clampStart (double start, double length, juce::Range<double> total)
{
    if (start < total.getStart())
        return total.getStart();
    return start > total.getEnd() - length ? total.getEnd() - length : start;
}
} // namespace

bool SpotRef::operator== (const SpotRef& other) const
{
    return kind == other.kind && std::abs (start - other.start) <= sameStartTolerance;
}

// Orders by start, then by kind where starts match within the tolerance. Using the same tolerance
// as operator== means two equal spots are never less than each other, so sorting can bring
// duplicates together.
bool SpotRef::operator< (const SpotRef& other) const
{
    if (std::abs (start - other.start) > sameStartTolerance)
        return start < other.start;
    return static_cast<int> (kind) < static_cast<int> (other.kind);
}

// Calls listeners at once, on the caller's stack, so it belongs after the last field change.
void ViewState::notify()
{
    // JUCE's listener list keeps its iterator's address on the stack while it calls; GCC 12
    // takes that for a dangling pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
    listeners.call ([this] (Listener& l) { l.viewStateChanged (*this); });
#pragma GCC diagnostic pop
}

// Choosing the lane already selected still drops its spots, going back to a plain lane selection.
bool ViewState::selectLane (LaneId lane)
{
    if (selectedLane == lane && selectedSpots.empty())
        return true;
    selectedLane = lane;
    selectedSpots.clear();
    notify();
    return true;
}

// Numbers count from 1: 1 is the first shown lane, while 0 and 7 are refused without a change.
bool ViewState::selectLaneByNumber (int n)
{
    if (n < 1 || n > laneCount)
        return false;
    return selectLane (getShownLanes()[static_cast<size_t> (n - 1)]);
}

void ViewState::stepLane (int direction)
{
    if (direction == 0)
        return;
    const auto& lanes = getShownLanes();
    if (! selectedLane.has_value())
    {
        // With no lane selected, stepping forwards enters at the top and backwards at the bottom.
        selectLane (direction < 1 ? lanes.back() : lanes.front());
        return;
    }
    const auto index = static_cast<int> (std::find (lanes.begin(), lanes.end(), *selectedLane) - lanes.begin());
    // Steps stop at the ends instead of wrapping: from index 5 a forward step gives 6, limited
    // back to 5.
    const auto next = juce::jlimit (0, laneCount - 1, index + (direction < 1 ? -1 : 1));
    selectLane (lanes[static_cast<size_t> (next)]);
}

void ViewState::clearSelection()
{
    if (! selectedLane.has_value() && selectedSpots.empty())
        return;
    selectedLane.reset();
    selectedSpots.clear();
    notify();
}

void ViewState::clearSpots()
{
    if (selectedSpots.empty())
        return;
    selectedSpots.clear();
    notify();
}

// Undoes one level of selection for each call. With spots selected, repeated calls return 1 (spots
// cleared), 2 (lane cleared) and then 3 (nothing left); 0 means the call was skipped.
int ViewState::escape (bool skip)
{
    if (skip)
        return 0;
    if (! selectedSpots.empty())
    {
        clearSpots();
        return 1;
    }
    if (! selectedLane.has_value())
        return 3;
    selectedLane.reset();
    notify();
    return 2;
}

// Returns 0 for no lane, 1 for a lane alone, 2 for one spot and 3 for several.
int ViewState::getSelectionState() const
{
    if (! selectedLane.has_value())
        return 0;
    if (selectedSpots.empty())
        return 1;
    return selectedSpots.size() == 1 ? 2 : 3;
}

bool ViewState::isSpotSelected (const SpotRef& ref) const
{
    return std::find (selectedSpots.begin(), selectedSpots.end(), ref) != selectedSpots.end();
}

bool ViewState::selectSpot (const SpotRef& ref, const juce::String& clip)
{
    return setSelectedSpots ({ ref }, clip);
}

// Replaces the selection. An empty list clears the spots but keeps the lane; a list that mixes
// lanes is refused.
bool ViewState::setSelectedSpots (const std::vector<SpotRef>& spots, const juce::String& clip)
{
    if (spots.empty())
    {
        clearSpots();
        return true;
    }

    // The whole list is checked before any field is written, so a refusal leaves the old selection
    // intact.
    const auto lane = getLaneOfSpotKind (spots.front().kind);
    for (const auto& spot : spots)
        if (getLaneOfSpotKind (spot.kind) != lane)
            return false;

    selectedLane = lane;
    selectedSpots = spots;
    clipId = clip;
    // unique removes only neighbours, so the sort has to come first.
    std::stable_sort (selectedSpots.begin(), selectedSpots.end());
    selectedSpots.erase (std::unique (selectedSpots.begin(), selectedSpots.end()), selectedSpots.end());
    // A single spot also makes its kind the current one. Pauses are left out because spotKind is
    // meant for the spots lane, as in setSpotKind.
    if (lane == LaneId::spots && selectedSpots.size() == 1)
        spotKind = selectedSpots.front().kind;
    notify();
    return true;
}

// Moves to the neighbouring spot in visible, which must be in start order. Returns false when
// there is no lane, no visible spot, no direction or no neighbour.
bool ViewState::stepSpot (int direction, const std::vector<SpotRef>& visible)
{
    if (! selectedLane.has_value() || visible.empty() || direction == 0)
        return false;

    // clipId counts only while spots are selected; an older value must not carry over into a new
    // selection.
    const auto clip = selectedSpots.empty() ? juce::String() : clipId;
    if (selectedSpots.empty())
        return selectSpot (visible.front(), clip);

    // Steps out from the edge of a multiple selection: with the third to fifth spots selected,
    // forwards gives the sixth and backwards the second.
    const auto& reference = direction > 0 ? selectedSpots.back() : selectedSpots.front();
    const auto found = std::find (visible.begin(), visible.end(), reference);
    if (found == visible.end())
        return selectSpot (visible.front(), clip);

    const auto index = static_cast<int> (found - visible.begin()) + (direction < 1 ? -1 : 1);
    // At either end the current selection stays, even a multiple one.
    if (index < 0 || index >= static_cast<int> (visible.size()))
        return false;
    return selectSpot (visible[static_cast<size_t> (index)], clip);
}

void ViewState::setFollowPlayhead (bool follow)
{
    if (followPlayhead == follow)
        return;
    followPlayhead = follow;
    notify();
}

bool ViewState::toggleSpot (const SpotRef& ref, const juce::String& clip)
{
    const auto lane = getLaneOfSpotKind (ref.kind);
    // Another lane, or another clip while spots are selected, starts a new selection, because one
    // clipId covers all selected spots.
    if (! selectedLane.has_value() || *selectedLane != lane || (! selectedSpots.empty() && clip != clipId))
        return selectSpot (ref, clip);

    clipId = clip;
    const auto found = std::find (selectedSpots.begin(), selectedSpots.end(), ref);
    // Removing the last spot leaves the lane selected with no spots.
    if (found != selectedSpots.end())
        selectedSpots.erase (found);
    else
        selectedSpots.push_back (ref);
    std::stable_sort (selectedSpots.begin(), selectedSpots.end());
    if (selectedSpots.size() == 1 && lane == LaneId::spots)
        spotKind = selectedSpots.front().kind;
    notify();
    return true;
}

// Picks a neighbour once spots are deleted: the nearest one before them, else the nearest after,
// else none. Removing 2 and 3 from 1, 2, 3, 4 selects 1; removing 1 selects 2. visible must be in
// start order and may still hold the removed spots.
void ViewState::selectAfterRemoval (const std::vector<SpotRef>& removed, const std::vector<SpotRef>& visible)
{
    if (removed.empty())
        return;

    const auto [smallest, largest] = std::minmax_element (removed.begin(), removed.end());
    const SpotRef* before = nullptr;
    const SpotRef* after = nullptr;
    for (const auto& spot : visible)
    {
        if (std::find (removed.begin(), removed.end(), spot) != removed.end())
            continue;
        // before is overwritten until the last match, while after keeps its first, so each ends up
        // nearest to the removed span.
        if (spot < *smallest)
            before = &spot;
        else if (after == nullptr && *largest < spot)
            after = &spot;
    }

    const auto clip = selectedSpots.empty() ? juce::String() : clipId;
    if (before != nullptr)
        selectSpot (*before, clip);
    else if (after != nullptr)
        selectSpot (*after, clip);
    else
        clearSpots();
}

// Drops selected spots that no longer exist. The lane stays selected even if none remain.
void ViewState::keepSpots (const std::vector<SpotRef>& existing)
{
    const auto countBefore = selectedSpots.size();
    selectedSpots.erase (std::remove_if (selectedSpots.begin(), selectedSpots.end(),
                                         [&] (const SpotRef& spot)
                                         { return std::find (existing.begin(), existing.end(), spot) == existing.end(); }),
                         selectedSpots.end());
    if (selectedSpots.size() != countBefore)
        notify();
}

void ViewState::setSpotKind (SpotKind kind)
{
    if (getLaneOfSpotKind (kind) != LaneId::spots)
        return;
    const auto otherKindSelected = std::any_of (selectedSpots.begin(), selectedSpots.end(),
                                                [kind] (const SpotRef& spot) { return spot.kind != kind; });
    // Even when the kind is already current, a selection holding other kinds must still be
    // cleared.
    if (spotKind == kind && ! otherKindSelected)
        return;
    spotKind = kind;
    if (otherKindSelected)
        selectedSpots.clear();
    notify();
}

// Drops choices that rely on fixes no longer offered, and notifies at most once, after all checks.
// A lane counts as offered while at least one of its fixes is.
void ViewState::validate (const std::vector<FixKind>& availableFixes)
{
    const auto offered = [&availableFixes] (FixKind kind)
    { return std::find (availableFixes.begin(), availableFixes.end(), kind) != availableFixes.end(); };
    const auto laneOffered = [&offered] (LaneId lane)
    {
        const auto& kinds = getKindsOfLane (lane);
        return std::any_of (kinds.begin(), kinds.end(), offered);
    };

    bool changed = false;
    if (selectedLane.has_value() && ! laneOffered (*selectedLane))
    {
        selectedLane.reset();
        selectedSpots.clear();
        changed = true;
    }
    // Falls back to the first offered fix in lane order: if breaths goes while sibilants and pops
    // stay, Breath becomes Sibilant. With none offered, spotKind is left alone.
    if (! offered (getFixKindOfSpotKind (spotKind)))
    {
        for (const auto kind : getKindsOfLane (LaneId::spots))
        {
            if (! offered (kind))
                continue;
            spotKind = getFixKindInfo (kind).spotKind.value_or (spotKind);
            // As when the user picks another kind: spots of the old one are no longer shown.
            if (std::any_of (selectedSpots.begin(), selectedSpots.end(), [this] (const SpotRef& spot) { return spot.kind != spotKind; }))
                selectedSpots.clear();
            changed = true;
            break;
        }
    }
    // A listen target may name a lane alone or one fix in it, so both are checked.
    if (hearOnly.has_value() && (! laneOffered (hearOnly->lane) || (hearOnly->kind.has_value() && ! offered (*hearOnly->kind))))
    {
        hearOnly.reset();
        changed = true;
    }
    if (spotsHearKind.has_value() && ! offered (*spotsHearKind))
    {
        spotsHearKind.reset();
        changed = true;
    }
    if (changed)
        notify();
}

void ViewState::setShowOutput (int value)
{
    if (showOutput == value)
        return;
    showOutput = value;
    notify();
}

// Sets view and detail together, so listeners get one call and never see half the change.
void ViewState::showOutputView (int detail)
{
    if (showOutput == 1 && voiceDetail == detail)
        return;
    voiceDetail = detail;
    showOutput = 1;
    notify();
}

// A voiceDetail of 2 means the spectrum here. Asking for it sets 2; asking for the plain input
// turns 2 into 0 but keeps another detail, so output with detail 1 becomes input with detail 1.
void ViewState::showInputView (bool spectrum)
{
    if (spectrum)
    {
        if (showOutput == 0 && voiceDetail == 2)
            return;
        voiceDetail = 2;
    }
    else if (voiceDetail == 2)
        voiceDetail = 0;
    else if (showOutput == 0)
        return;
    showOutput = 0;
    notify();
}

void ViewState::setHearOnly (std::optional<HearTarget> target)
{
    // A fix that doesn't belong to the target's lane, such as pops with the tone lane, is ignored
    // and the previous target stays.
    if (target.has_value() && target->kind.has_value() && ! laneHasKind (target->lane, *target->kind))
        return;
    if (hearOnly == target)
        return;
    hearOnly = target;
    notify();
}

void ViewState::setSpotsHearKind (std::optional<FixKind> kind)
{
    if (kind.has_value() && ! laneHasKind (LaneId::spots, *kind))
        return;
    if (spotsHearKind == kind)
        return;
    spotsHearKind = kind;
    notify();
}

void ViewState::setZoom (std::optional<juce::Range<double>> window)
{
    // An empty window means no zoom, so a stored zoom has a positive length.
    if (window.has_value() && window->getLength() <= 0.0)
        window.reset();
    if (zoom == window)
        return;
    zoom = window;
    notify();
}

// Fits the stored zoom into total without changing it: with total 0 to 10, a zoom of 8 to 12 is
// shown as 6 to 10.
juce::Range<double> ViewState::zoomedRange (juce::Range<double> total) const
{
    if (! zoom.has_value() || total.isEmpty())
        return total;
    // A total shorter than the minimum sets the limit itself, which keeps the lower limit from
    // passing the upper one.
    const auto minimumLength = std::min (total.getLength(), minimumZoomLength);
    auto length = zoom->getLength();
    if (length < minimumLength)
        length = minimumLength;
    else if (length > total.getLength())
        length = total.getLength();
    const auto start = clampStart (zoom->getStart(), length, total);
    return { start, start + length };
}

void ViewState::scrollBy (double seconds, juce::Range<double> total)
{
    if (! zoom.has_value())
        return;
    const auto visible = total.isEmpty() ? total : zoomedRange (total);
    const auto length = visible.getLength();
    // At an edge the window stops and keeps its length rather than shrinking.
    const auto start = clampStart (visible.getStart() + seconds, length, total);
    setZoom (juce::Range<double> (start, start + length));
}

// A factor above 1 narrows the window and one below 1 widens it, with the anchor held at the same
// relative place.
void ViewState::zoomBy (double factor, double anchor, juce::Range<double> total)
{
    if (factor <= 0.0 || total.isEmpty())
        return;
    const auto minimumLength = std::min (total.getLength(), minimumZoomLength);
    const auto visible = zoomedRange (total);
    const auto newLength = juce::jlimit (minimumLength, total.getLength(), visible.getLength() / factor);
    if (newLength >= total.getLength())
    {
        // Once everything fits, the zoom is removed rather than stored as the full range, so the
        // view follows total if it grows later.
        setZoom (std::nullopt);
        return;
    }
    anchor = juce::jlimit (visible.getStart(), visible.getEnd(), anchor);
    // With 0 to 10 visible, factor 2 and anchor 4, the new length is 5 and the start 4 - 4 / 10 *
    // 5 = 2. The anchor is still 40% along the window from 2 to 7.
    auto start = anchor - (anchor - visible.getStart()) / visible.getLength() * newLength;
    start = clampStart (start, newLength, total);
    setZoom (juce::Range<double> (start, start + newLength));
}
} // namespace bq_ui
