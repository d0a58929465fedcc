#pragma once

#include <Brisquel/analysis/regions/SectionRegionList.h>

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

class Analysable;
class ParameterSection;

namespace spot
{
/** The four kinds of spot. Pauses, breaths and sibilants live in the Main region lane, pops
    in the plosive lane. */
enum class Kind : int
{
    Pause = 0,
    Breath = 1,
    Sibilant = 2,
    Pop = 3
};

/** A value outside 0..3 reads as Pause. */
[[nodiscard]] Kind kindFromInt (int value) noexcept;
[[nodiscard]] const ParameterSection& getSection (Kind kind) noexcept;
/** Seconds. */
[[nodiscard]] double getDefaultWidth (Kind kind) noexcept;
/** The lowest level a spot of the kind can be turned down to, dB. */
[[nodiscard]] float getFloorDb (Kind kind) noexcept;
/** "Pause", "Breath", "Sibilant", "Pop": the word of the undo names. */
[[nodiscard]] juce::String getKindName (Kind kind);

/** A spot of one lane, named by kind and range (seconds). */
struct Ref
{
    Kind kind = Kind::Pause;
    juce::Range<double> range;
};

/** What the views show of one spot. */
struct Info
{
    Kind kind = Kind::Pause;
    juce::Range<double> range;
    float valueDb = 0.0f;
    float suggestedDb = 0.0f;
    bool edited = false;
    bool leftAlone = false;
    bool userAdded = false;
};

/** The parameters the level conversions of spots depend on. */
struct ValueSettings
{
    float plosiveAmount = 0.0f;
    float sibilanceAmount = 0.0f;
    float sibilanceSpectralRatio = 1.0f;
    double gateMinimumLengthSeconds = 0.0;
};

[[nodiscard]] ValueSettings getValueSettings (const Analysable& analysable);

/** The level change processing applies to a spot, within the kind's floor and 0 dB. */
[[nodiscard]] float getValueDb (const SectionRegion& region, Kind kind, const ValueSettings& settings);
/** Sets the region's edits so that its value becomes x (limited like getValueDb). */
void applyValueDb (SectionRegion& region, Kind kind, float x, const ValueSettings& settings);
/** "Pop", "3 Breaths", "4 Spots". */
[[nodiscard]] juce::String describeSpots (const std::vector<Kind>& kinds);

/** A new spot's region, or the limits of a resize: newStart/newEnd within the file, at least
    0.03 s long, and a spot at either end of the file keeps that length by moving inwards. */
[[nodiscard]] juce::Range<double> clampResizedRange (juce::Range<double> old, double newStart, double newEnd, double length);

/** Turns the user's spot gestures into edits of the two region lanes of one analysable, each
    written back as one named undo transaction on the tree's undo manager.

    The lanes are a gap-free partition of the file, so every edit overwrites a time range;
    the editor works on copies and writes both lanes back in commit(). Between beginEdit() and
    endEdit() every operation starts from the lanes as they were at beginEdit() (kept in step
    with the analysis outside the ranges the gesture changed), so the moves of one drag each
    compute from where the drag began, and all of the drag's commits are one undo step.
    [message thread]
*/
class Editor
{
public:
    struct Lanes
    {
        SectionRegionList regions;        // Main lane: pauses, breaths, sibilants
        SectionRegionList plosiveRegions; // Plosive lane: pops and Dynamics filler
    };

    explicit Editor (std::shared_ptr<Analysable> analysable);
    ~Editor();

    void beginEdit();
    void endEdit();
    [[nodiscard]] bool isInGesture() const noexcept { return gesture.has_value(); }

    /** Empty when refused: outside the file, on a spot of the kind, or shorter than 0.03 s
        once fitted in. A spot of the kind that the new one touches (pauses and breaths) or
        overlaps is extended instead, keeping its values. */
    std::optional<Ref> add (Kind kind, double time);
    /** The group keeps its shape and stops at the file's ends. */
    std::vector<Ref> moveSpots (const std::vector<Ref>& refs, double delta);
    std::vector<Ref> resizeSpots (const std::vector<Ref>& refs, double startDelta, double endDelta);
    std::optional<Ref> setSpotRange (const Ref& ref, juce::Range<double> newRange);
    void removeSpots (const std::vector<Ref>& refs);
    /** Spots that are left alone or not applied are not changed. */
    void changeValueDb (const std::vector<Ref>& refs, float amountDb);
    void setValueDb (const Ref& ref, float db);
    void setLeftAlone (const std::vector<Ref>& refs, bool leaveAlone);
    void useSuggestedValue (const std::vector<Ref>& refs);
    /** Puts the detected spots of the kinds back. */
    void clearEdits (const std::vector<Kind>& kinds);

    /** The spots of the kind in the analysable's lane now (not the gesture's), in time order. */
    [[nodiscard]] std::vector<Info> getSpots (Kind kind) const;

private:
    struct Gesture
    {
        Lanes start;
        Lanes lastSeen; // the analysable's own lanes as last read or written
        std::vector<juce::Range<double>> changedRegions;
        std::vector<juce::Range<double>> changedPlosiveRegions;
        bool transactionStarted = false;
    };

    struct Item
    {
        Kind kind;
        SectionRegion region;
        juce::Range<double> range;
        juce::Range<double> target;
    };

    [[nodiscard]] double getLength() const;
    [[nodiscard]] Lanes getModelLanes() const;
    Lanes getLanes();
    /** Hands the lanes to the analysable (they are left empty). False, with a log line, when
        a lane came out unsorted or overlapping (a damaged lane the edit started from); then
        nothing is written. */
    bool commit (Lanes& lanes, const juce::String& name);
    [[nodiscard]] Info getInfo (const SectionRegion& region, juce::Range<double> range, Kind kind,
                                const ValueSettings& settings) const;
    [[nodiscard]] std::vector<Item> collectItems (const Lanes& lanes, const std::vector<Ref>& refs) const;
    std::vector<Ref> placeSpots (Lanes& lanes, std::vector<Item> items, const juce::String& verb);
    void applyToSpots (const std::vector<Ref>& refs, const std::function<juce::String (const std::vector<Kind>&)>& describe,
                       const std::function<void (SectionRegion&, Kind, const ValueSettings&)>& change, bool adjustableOnly);
    SectionRegion makeRegion (Kind kind, juce::Range<double> range) const;
    void markUserPlaced (SectionRegion& region, Kind kind, juce::Range<double> range) const;

    std::shared_ptr<Analysable> analysable;
    std::optional<Gesture> gesture;
};

//==============================================================================
// Lane helpers the editor is built from (exposed for its tests).
namespace lanes
{
/** Within the smallest normal double, or within the larger magnitude times the epsilon. */
[[nodiscard]] bool timesEqual (double a, double b) noexcept;
/** The node at the middle of the ref's range when it has the kind's section, else the first
    overlapping node of that section; null when none. */
[[nodiscard]] const SectionRegionList::Node* findNode (const SectionRegionList& lane, const Ref& ref);
/** t moved onto a node edge within 1e-6 s of it. */
[[nodiscard]] double snapToEdge (const SectionRegionList& lane, double t);
/** The range grown over the spots of the kind it touches (pauses, breaths) or overlaps by more
    than 1e-6 s (sibilants, pops); `first`, when given, receives the first of them. */
[[nodiscard]] juce::Range<double> getRangeJoinedWithSameKind (const SectionRegionList& lane, juce::Range<double> range,
                                                              Kind kind, std::optional<SectionRegion>* first = nullptr);
/** Ranges of spots that are not in both lanes alike. */
[[nodiscard]] std::vector<juce::Range<double>> getChangedSpotRanges (const SectionRegionList& a, const SectionRegionList& b);
/** Main lane: touching regions of one section join (sibilants stay apart); plosive lane: only
    Dynamics filler joins. */
void mergeLane (SectionRegionList& lane, int laneNumber);
/** base with the parts of `from` inside the ranges laid over it. */
[[nodiscard]] SectionRegionList withRangesFrom (SectionRegionList base, const SectionRegionList& from,
                                                const std::vector<juce::Range<double>>& ranges, int laneNumber);
[[nodiscard]] bool listsEqual (const SectionRegionList& a, const SectionRegionList& b);
/** Nodes in time order, none empty, none overlapping the one before. */
[[nodiscard]] bool isSortedWithoutOverlaps (const SectionRegionList& lane);
} // namespace lanes
} // namespace spot
