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

/** What "Hear only" isolates: a whole lane, or one fix of it. */
struct HearTarget
{
    LaneId lane = LaneId::noiseRoom;
    std::optional<FixKind> kind;

    bool operator== (const HearTarget& other) const { return lane == other.lane && kind == other.kind; }
};

/** What the user has selected in the editor: the open lane and the selected spots with the
    clip they belong to, the zoom window, the voice display, what is heard alone, and
    whether the timeline follows the playhead. It never reads the model: callers pass the
    visible spots and the whole timeline's range. Every change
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
    std::optional<juce::Range<double>> getZoom() const { return zoom; }
    /** 0 the voice row shows the input, 1 the output. */
    int getShowOutput() const { return showOutput; }
    /** 0 waveform, 1 gain change (output only), 2 spectral view. */
    int getVoiceDetail() const { return voiceDetail; }
    std::optional<HearTarget> getHearOnly() const { return hearOnly; }
    std::optional<FixKind> getSpotsHearKind() const { return spotsHearKind; }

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
    /** Adds or removes one spot (the extend-selection click); a plain selection when the
        lane or the clip differs. */
    bool toggleSpot (const SpotRef& ref, const juce::String& clip);
    /** Before spots are removed: selects the nearest remaining visible spot before them,
        else after them, else clears the spots. */
    void selectAfterRemoval (const std::vector<SpotRef>& removed, const std::vector<SpotRef>& visible);
    /** Drops selected spots that no longer exist. */
    void keepSpots (const std::vector<SpotRef>& existing);
    /** The kind the spots lane shows and adds; ignored for Pause. */
    void setSpotKind (SpotKind kind);

    /** Brings the open lane, the spots lane's kind, the fix heard alone and the spots lane's
        hear choice in line with the fixes on offer: a lane with none of them closes, a kind
        that is gone gives way to the first one left, a hear choice of one is dropped. */
    void validate (const std::vector<FixKind>& availableFixes);

    void setShowOutput (int value);
    void showOutputView (int detail);
    void showInputView (bool spectrum);
    /** A target naming a kind of another lane is ignored. */
    void setHearOnly (std::optional<HearTarget> target);
    /** A kind outside the spots lane is ignored. */
    void setSpotsHearKind (std::optional<FixKind> kind);
    void setFollowPlayhead (bool follow);

    /** A window of zero or negative length counts as none (the whole timeline). */
    void setZoom (std::optional<juce::Range<double>> window);
    /** The visible part of the whole timeline: the zoom window kept inside it and at least
        50 ms long (or the whole, when shorter). */
    juce::Range<double> zoomedRange (juce::Range<double> total) const;
    void scrollBy (double seconds, juce::Range<double> total);
    /** Zooms in (factor above 1) or out around the anchor time, which keeps its place. */
    void zoomBy (double factor, double anchor, juce::Range<double> total);

private:
    void notify();

    std::optional<LaneId> selectedLane;
    SpotKind spotKind = SpotKind::Breath;
    std::vector<SpotRef> selectedSpots;
    juce::String clipId;
    bool followPlayhead = false;
    std::optional<juce::Range<double>> zoom;
    int showOutput = 1;
    int voiceDetail = 0;
    std::optional<HearTarget> hearOnly;
    std::optional<FixKind> spotsHearKind;
    juce::ListenerList<Listener> listeners;
};
} // namespace bq_ui
