#pragma once

#include "BandStroke.h"

#include <Brisquel/ui/timeline/gestures/SpotGesture.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace bq_ui::timeline
{
/** What the timeline asks of its owner. The timeline never changes the model itself: every
    selection, seek, loop change, hear request and edit leaves through here. [message thread] */
class Intents
{
public:
    virtual ~Intents() = default;

    virtual void selectLane (int laneId) = 0;
    virtual void clearSelection() = 0;
    virtual void selectSpot (int clipIndex, const SpotRef& spot, bool extend) = 0;
    virtual void seek (double seconds) = 0;
    virtual void toggleViewSettings (juce::Component& anchor) = 0;
    virtual void applySpotIntents (const std::vector<LaneEdit>& edits) = 0;
    virtual void refresh() = 0;
    virtual void stopHearing() = 0;
    virtual void toggleLaneSwitch (int laneId) = 0;
    virtual void hearLane (int laneId) = 0;
    virtual void setFollowPlayhead (bool follow) = 0;
    virtual void drawCurveStroke (const BandStroke& stroke) = 0;
    virtual bool isBusy() = 0;
    virtual bool canEdit() = 0;
    virtual void setLoopRange (juce::Range<double> range) = 0;
    /** True when the owner switched looping; false makes the click seek instead. */
    virtual bool toggleLooping() = 0;
};

struct PlayheadState
{
    double seconds = 0.0;
    bool playing = false;

    bool operator== (const PlayheadState& o) const { return seconds == o.seconds && playing == o.playing; }
};

struct LoopState
{
    double start = 0.0;
    double end = 0.0;
    bool enabled = false;

    bool operator== (const LoopState& o) const { return start == o.start && end == o.end && enabled == o.enabled; }
};

struct VisibleSpan
{
    double start = 0.0;
    double end = 0.0;
    int width = 0;
};

/** What the pointer hovers in a lane (with a lane id) or on the voice row (without). */
struct HoverState
{
    std::optional<int> laneId;
    std::optional<SpotRef> spot;
    int clipIndex = -1;
    int part = 0;
    bool active = false;

    bool operator== (const HoverState& o) const
    {
        return laneId == o.laneId && spot == o.spot && clipIndex == o.clipIndex && part == o.part && active == o.active;
    }
    bool operator!= (const HoverState& o) const { return ! (*this == o); }
};
} // namespace bq_ui::timeline
