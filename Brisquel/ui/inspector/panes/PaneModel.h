#pragma once

#include <Brisquel/ui/editor/view/ViewState.h>

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// What the inspector's panes read of the clip being shown and how they edit its spots. The
// workspace fills these from the editor's view model and implements SpotEdits with the spot
// edit operations, so the panes depend on nothing but these plain values.
namespace bq_ui::inspector
{
/** One spot of a lane as the panes show it. */
struct SpotItem
{
    SpotRef ref;
    double start = 0.0, end = 0.0;
    float gainDb = 0.0f, suggestedGainDb = 0.0f;
    bool addedByUser = false, hasSuggestion = false, moved = false, edited = false;
    /** 0 active, 1 left alone by the user, 2 too short, 3 not reached. */
    int state = 0;

    bool operator== (const SpotItem&) const = default;
};

struct LaneView
{
    LaneId lane = LaneId::noiseRoom;
    std::vector<SpotItem> items;
    bool edited = false;
    /** The lane's value read-out (the overall level for the Level lane). */
    juce::String valueText;

    const SpotItem* findItem (const SpotRef& ref) const;
    std::vector<SpotRef> refs() const;
    bool operator== (const LaneView&) const = default;
};

struct ClipView
{
    std::vector<FixKind> availableFixes;
    bool singleLane = false;
    std::vector<LaneView> lanes;
    /** 1: the sensitivity is fixed; 3: the sharp-frequencies control is not offered. */
    int sibilanceDetectionMethod = 0;

    const LaneView* findLane (LaneId lane) const;
    std::vector<LaneId> availableLanes() const;
    bool showSharpOnly() const { return sibilanceDetectionMethod != 3; }
    bool sensitivityFixed() const { return sibilanceDetectionMethod == 1; }
};

/** The timeline's summary of one lane's spots in time order. */
struct SpotSummary
{
    LaneId lane = LaneId::noiseRoom;
    std::vector<SpotRef> spots;
    int total = 0, changed = 0;
    bool hasEdits = false;
    /** Over several clips: the clip of each spot (same order as `spots`) and the current clip's
        name, which stands for the selection's clip while that has none. Empty for one clip. */
    std::vector<juce::String> clips;
    juce::String currentClip;

    int kindValue (SpotKind kind) const;
    /** The position of the one selected spot, or nothing. */
    std::optional<int> currentIndex (const ViewState& state) const;
    /** The position one step back or forward from the selected spot; nothing at the ends. */
    std::optional<size_t> stepIndex (const ViewState& state, int direction) const;
    /** The spot one step back or forward from the selected one; nothing at the ends. */
    std::optional<SpotRef> stepFrom (const ViewState& state, int direction) const;
    /** The clip to select spot `index` in: its own over several clips, else the selection's. */
    juce::String clipOf (size_t index, const ViewState& state) const;
    /** Selects spot `index` alone, in its clip. */
    void select (size_t index, ViewState& state) const;
    bool operator== (const SpotSummary&) const = default;
};

/** The spot edits the panes ask for. */
class SpotEdits
{
public:
    virtual ~SpotEdits() = default;
    virtual void beginEdit (const juce::String& clip) = 0;
    virtual void setValueDb (const juce::String& clip, const SpotRef& spot, float valueDb) = 0;
    virtual void endEdit() = 0;
    virtual void useSuggestedValue (const juce::String& clip, const std::vector<SpotRef>& spots) = 0;
    virtual void setLeftAlone (const juce::String& clip, const std::vector<SpotRef>& spots, bool leave) = 0;
    virtual void removeSpots (const juce::String& clip, const std::vector<SpotRef>& spots) = 0;
};
} // namespace bq_ui::inspector
