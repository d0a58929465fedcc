#pragma once

#include "FixKinds.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace bq_ui
{
/** One spot of a lane, named by its kind and start. Two refs name the same spot when the
    kinds match and the starts lie within 1e-6 s; they sort by start, then by kind. */
struct SpotRef
{
    SpotKind kind = SpotKind::Pause;
    double start = 0.0;

    bool operator== (const SpotRef& other) const;
    bool operator< (const SpotRef& other) const;
};

/** What the user has selected in the editor: the open lane and the selected spots with the
    clip they belong to, and whether the timeline follows the playhead. Every change
    notifies the listeners once; an operation that changes nothing notifies nobody.
    [message thread] */
class ViewState
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void viewStateChanged (const ViewState& state) = 0;
    };

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    std::optional<LaneId> getSelectedLane() const { return selectedLane; }
    const std::vector<SpotRef>& getSelectedSpots() const { return selectedSpots; }
    const juce::String& getClipId() const { return clipId; }
    SpotKind getSpotKind() const { return spotKind; }
    bool getFollowPlayhead() const { return followPlayhead; }

    /** Opens the lane and drops the selected spots; true. */
    bool selectLane (LaneId lane);
    /** The n-th lane counted from 1; false outside 1..6. */
    bool selectLaneByNumber (int n);
    /** The previous (direction below 1) or next lane, clamped at both ends; with no lane
        open, the last or the first. Nothing for 0. */
    void stepLane (int direction);
    void clearSelection();
    void clearSpots();
    /** 0 skipped (handled elsewhere), 1 spots cleared, 2 lane closed, 3 nothing to clear. */
    int escape (bool skip);
    /** 0 no lane, 1 a lane without spots, 2 one spot, 3 several. */
    int getSelectionState() const;

    bool isSpotSelected (const SpotRef& ref) const;
    bool selectSpot (const SpotRef& ref, const juce::String& clip = {});
    /** Selects spots of one lane (sorted, without duplicates); false and no change when
        they belong to different lanes. */
    bool setSelectedSpots (const std::vector<SpotRef>& spots, const juce::String& clip);
    /** Moves the selection one spot through the visible list; false at either end. */
    bool stepSpot (int direction, const std::vector<SpotRef>& visible);

    void setFollowPlayhead (bool follow);

private:
    void notify();

    std::optional<LaneId> selectedLane;
    SpotKind spotKind = SpotKind::Breath;
    std::vector<SpotRef> selectedSpots;
    juce::String clipId;
    bool followPlayhead = false;
    juce::ListenerList<Listener> listeners;
};
} // namespace bq_ui
