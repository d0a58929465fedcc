#include "ViewState.h"

#include <algorithm>
#include <cmath>

namespace bq_ui
{
namespace
{
constexpr double sameStartTolerance = 1.0e-6;
}

bool SpotRef::operator== (const SpotRef& other) const
{
    return kind == other.kind && std::abs (start - other.start) <= sameStartTolerance;
}

bool SpotRef::operator< (const SpotRef& other) const
{
    if (std::abs (start - other.start) > sameStartTolerance)
        return start < other.start;
    return static_cast<int> (kind) < static_cast<int> (other.kind);
}

void ViewState::notify()
{
    listeners.call ([this] (Listener& l) { l.viewStateChanged (*this); });
}

bool ViewState::selectLane (LaneId lane)
{
    if (selectedLane == lane && selectedSpots.empty())
        return true;
    selectedLane = lane;
    selectedSpots.clear();
    notify();
    return true;
}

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
        selectLane (direction < 1 ? lanes.back() : lanes.front());
        return;
    }
    const auto index = static_cast<int> (std::find (lanes.begin(), lanes.end(), *selectedLane) - lanes.begin());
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

bool ViewState::setSelectedSpots (const std::vector<SpotRef>& spots, const juce::String& clip)
{
    if (spots.empty())
    {
        clearSpots();
        return true;
    }

    const auto lane = getLaneOfSpotKind (spots.front().kind);
    for (const auto& spot : spots)
        if (getLaneOfSpotKind (spot.kind) != lane)
            return false;

    selectedLane = lane;
    selectedSpots = spots;
    clipId = clip;
    std::stable_sort (selectedSpots.begin(), selectedSpots.end());
    selectedSpots.erase (std::unique (selectedSpots.begin(), selectedSpots.end()), selectedSpots.end());
    if (lane == LaneId::spots && selectedSpots.size() == 1)
        spotKind = selectedSpots.front().kind;
    notify();
    return true;
}

bool ViewState::stepSpot (int direction, const std::vector<SpotRef>& visible)
{
    if (! selectedLane.has_value() || visible.empty() || direction == 0)
        return false;

    const auto clip = selectedSpots.empty() ? juce::String() : clipId;
    if (selectedSpots.empty())
        return selectSpot (visible.front(), clip);

    const auto& reference = direction > 0 ? selectedSpots.back() : selectedSpots.front();
    const auto found = std::find (visible.begin(), visible.end(), reference);
    if (found == visible.end())
        return selectSpot (visible.front(), clip);

    const auto index = static_cast<int> (found - visible.begin()) + (direction < 1 ? -1 : 1);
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
} // namespace bq_ui
