/*
 * Edits the spots of an Analysable: pauses, breaths, sibilants and pops, stored as regions on two
 * lanes. An edit takes a copy of the lanes from getLanes, looks its spots up with collectItems,
 * changes regions or ranges in the copy, and hands it to commit, which merges, checks and writes
 * it as an undo step. Between beginEdit and endEdit each edit starts again from the lanes as they
 * were at the beginning, and all commits share one undo step. clearEdits goes past this path, and
 * getSpots reads the model directly.
 */
#include "SpotEditor.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/ParameterSection.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processing/plosive/DetectionCache.h>

#include <qv_util/qv_util.h>

#include <algorithm>

namespace spot
{
namespace
{
// In seconds. add measures a new spot against it after clamping, squeezing and snapping, so a free
// gap of 0.02 s between two pops is refused.
constexpr double minimumSpotLength = 0.03;

// Pops have a lane of their own while the other three kinds share one. The reference points into
// the caller's copy, so changes to it reach the model only through commit.
SectionRegionList& laneOf (Editor::Lanes& lanes, Kind kind)
{
    return kind == Kind::Pop ? lanes.plosiveRegions : lanes.regions;
}

// Must split the kinds the same way as laneOf and collectItems do, or spots would be looked up on
// the wrong lane.
SectionRegionLane modelLaneOf (Kind kind)
{
    return kind == Kind::Pop ? SectionRegionLane::Plosive : SectionRegionLane::Main;
}

// Sections are told apart by address. A null node, as a lookup that finds nothing returns, counts
// as no match.
bool hasSection (const SectionRegionList::Node* node, Kind kind)
{
    return node != nullptr && node->value.section == &getSection (kind);
}

// Decides which spots a change of value may touch. A disabled pause still counts if it is long
// enough for the gate: with a minimum of 0.2 s, one of 0.25 s is adjustable and one of 0.15 s is
// not, while an enabled pause is adjustable at any length.
bool isAdjustable (const SectionRegion& region, juce::Range<double> range, Kind kind, const ValueSettings& settings)
{
    switch (kind)
    {
        case Kind::Pause:
            return ! region.isLeftAlone() && (region.enabled || range.getLength() >= settings.gateMinimumLengthSeconds);
        case Kind::Breath:
            return ! region.isLeftAlone();
        case Kind::Sibilant:
            return region.isApplied();
        case Kind::Pop:
            return region.isPlosiveEnabled();
    }
    return false;
}

// Lets commit tell a plosive lane with pops from one that holds nothing but filler.
bool containsLowend (const SectionRegionList& lane)
{
    auto found = false;
    lane.forEachNode ([&found] (const SectionRegionList::Node& node) { found = found || node.value.section == &bq_sections::lowend; });
    return found;
}

// Spots are taken out by covering them with a plain dynamics region, so the lane has no hole where
// the spot was.
void overwriteWithDynamics (SectionRegionList& lane, juce::Range<double> range)
{
    lane.insert (SectionRegionList::makeNode (SectionRegion (&bq_sections::dynamics), range));
}
} // namespace

Editor::Editor (std::shared_ptr<Analysable> a) : analysable (std::move (a)) {}

Editor::~Editor() { endEdit(); }

// Zero for a missing analysable or an unknown sample rate. add then refuses every time but 0, and
// getModelLanes adds no filler.
double Editor::getLength() const
{
    return analysable != nullptr && analysable->getFileSampleRate() > 0.0 ? analysable->getLengthInSeconds() : 0.0;
}

//==============================================================================
void Editor::beginEdit()
{
    if (analysable == nullptr)
        return;
    // Built up completely before it replaces any earlier gesture, so neither the changed ranges
    // nor the undo flag of that one carry over.
    Gesture started;
    started.start = getModelLanes();
    started.lastSeen = { analysable->getEditedRegions (SectionRegionLane::Main),
                         analysable->getEditedRegions (SectionRegionLane::Plosive) };
    gesture = std::move (started);
}

// Nothing is rolled back here, since each commit has already written its result to the model.
void Editor::endEdit() { gesture.reset(); }

// Needs an analysable; the callers check for it first.
Editor::Lanes Editor::getModelLanes() const
{
    Lanes lanes { analysable->getEditedRegions (SectionRegionLane::Main), analysable->getEditedRegions (SectionRegionLane::Plosive) };
    const auto length = getLength();
    // An empty plosive lane gets one dynamics region over the whole length, at least 0.01 s long.
    // It exists in this copy only, and commit decides whether it is written.
    if (lanes.plosiveRegions.isEmpty() && length > 0.0)
        overwriteWithDynamics (lanes.plosiveRegions, { 0.0, juce::jmax (length, 0.01) });
    return lanes;
}

// During a gesture this returns the lanes from its start, not the last result. A drag that calls
// moveSpots with 0.1 and then 0.2 therefore ends at 0.2 from the old place, not at 0.3. Not const,
// because it may bring the start lanes up to date.
Editor::Lanes Editor::getLanes()
{
    if (! gesture.has_value())
        return getModelLanes();

    // Take in what the analysis changed since the last look, except where the gesture itself
    // has changed the lanes. The lanes as last seen are the model's own (without the filler a
    // missing plosive lane is given), so an unchanged model is compared without a copy.
    const auto& main = analysable->getEditedRegions (SectionRegionLane::Main);
    const auto& plosive = analysable->getEditedRegions (SectionRegionLane::Plosive);
    if (! lanes::listsEqual (main, gesture->lastSeen.regions) || ! lanes::listsEqual (plosive, gesture->lastSeen.plosiveRegions))
    {
        auto model = getModelLanes();
        // In the ranges the gesture has changed, the model holds the gesture's own last result, so
        // those are kept from the old start lanes. Everything else is taken from the model.
        gesture->start.regions = lanes::withRangesFrom (model.regions, gesture->start.regions, gesture->changedRegions, 0);
        gesture->start.plosiveRegions = lanes::withRangesFrom (model.plosiveRegions, gesture->start.plosiveRegions,
                                                               gesture->changedPlosiveRegions, 1);
        gesture->lastSeen = { main, plosive };
    }
    return gesture->start;
}

// Uses up the lanes it is given: after a successful call their contents have been moved away, so
// callers must read any range they want to return beforehand. On false, neither the model nor the
// undo history has been touched.
bool Editor::commit (Lanes& lanes, const juce::String& name)
{
    lanes::mergeLane (lanes.regions, 0);
    lanes.regions.checkValidState();
    lanes::mergeLane (lanes.plosiveRegions, 1);
    lanes.plosiveRegions.checkValidState();

    // Edits of a lane that was damaged before they started would write a damaged lane.
    if (! lanes::isSortedWithoutOverlaps (lanes.regions) || ! lanes::isSortedWithoutOverlaps (lanes.plosiveRegions))
    {
        qv_util::logError ("spot::Editor::commit - refused \"" + name + "\": a region lane is out of order or overlapping");
        return false;
    }

    // Outside a gesture each commit opens its own transaction. Within one, only the first does, so
    // a drag with thirty moves is undone in one go. An analysable without an undo manager is
    // edited all the same.
    if (auto undoManager = analysable->getUndoManager(); undoManager != nullptr && ! (gesture.has_value() && gesture->transactionStarted))
        undoManager->beginNewTransaction (name);

    if (gesture.has_value())
    {
        gesture->transactionStarted = true;
        // Has to happen before the lanes are moved into the model below. The comparison is with
        // the start of the gesture, not with the last commit, so a spot dragged back to its old
        // place no longer counts as changed.
        gesture->changedRegions = lanes::getChangedSpotRanges (gesture->start.regions, lanes.regions);
        gesture->changedPlosiveRegions = lanes::getChangedSpotRanges (gesture->start.plosiveRegions, lanes.plosiveRegions);
    }

    // The edited lanes are handed over, not copied: the callers are done with them.
    analysable->setEditedSectionRegions (std::move (lanes.regions), SectionRegionLane::Main);

    // An analysable without pops is not given a lane of filler.
    if (! analysable->getEditedRegions (SectionRegionLane::Plosive).isEmpty() || containsLowend (lanes.plosiveRegions))
        analysable->setEditedSectionRegions (std::move (lanes.plosiveRegions), SectionRegionLane::Plosive);

    if (gesture.has_value())
        gesture->lastSeen = { analysable->getEditedRegions (SectionRegionLane::Main),
                              analysable->getEditedRegions (SectionRegionLane::Plosive) };
    return true;
}

//==============================================================================
SectionRegion Editor::makeRegion (Kind kind, juce::Range<double> range) const
{
    // The sibilance edits are reset first, because markUserPlaced then sets the strength and gain
    // of the new region.
    SectionRegion region (&getSection (kind));
    if (kind == Kind::Sibilant)
        region.resetSibilanceEdits();
    markUserPlaced (region, kind, range);
    return region;
}

// Gives a spot that no longer stands on its own detection a gain to work with. Pauses and breaths
// pass through unchanged.
void Editor::markUserPlaced (SectionRegion& region, Kind kind, juce::Range<double> range) const
{
    if (kind == Kind::Pop)
    {
        auto peak = 0.0f;
        if (auto cache = analysable->getPlosiveDetectionCache())
            peak = cache->getMinGainDb (range).value_or (0.0f);

        region.setDataProperty ("PlosiveUserAdded", true);
        region.setDataProperty ("PlosivePeakDb", static_cast<double> (peak));
        // A measured peak of -9 dB is used as it is. One of -3 dB, or the 0 that stands for no
        // cache or no measurement, is too weak and becomes -12 dB. The property above keeps the
        // measured peak, not this replacement.
        region.analysisGainDb = peak > -6.0f ? -12.0f : peak;
        region.setPlosiveStrength (region.getPlosiveStrength());
    }
    else if (kind == Kind::Sibilant)
    {
        region.setDataProperty ("SibilanceUserAdded", true);
        region.analysisGainDb = -6.0f;
        region.enabled = true;
        region.setSibilanceStrength (region.getSibilanceStrength());
    }
}

// Gives nothing, and leaves the model as it was, if the time lies outside the audio, a spot of the
// same kind is already there, the room is too small or commit refuses. The range returned can be
// wider than the default width, as the new spot may join others.
std::optional<Ref> Editor::add (Kind kind, double time)
{
    if (analysable == nullptr)
        return std::nullopt;

    auto lanes = getLanes();
    auto& lane = laneOf (lanes, kind);
    const auto length = getLength();

    if (time < 0.0 || time > length || hasSection (lane.find (time), kind))
        return std::nullopt;

    const auto half = getDefaultWidth (kind) * 0.5;
    // The width is cut at the ends of the audio, not shifted: with a width of 0.2 s, a spot added
    // at 0.05 s runs from 0 to 0.15 s.
    const auto rangeStart = juce::jmax (time - half, 0.0);
    juce::Range<double> range (rangeStart, juce::jmax (juce::jmin (time + half, length), rangeStart));

    // A new sibilant or pop is squeezed in between its neighbours of the same kind.
    if (kind == Kind::Sibilant || kind == Kind::Pop)
    {
        // Collected for the full range before the loop below starts to narrow it.
        std::vector<juce::Range<double>> neighbours;
        lane.forEachNodeOverlapping (range, [&] (const SectionRegionList::Node& node)
        {
            if (node.value.section == &getSection (kind))
                neighbours.push_back (node.range);
        });
        for (const auto& neighbour : neighbours)
        {
            auto start = range.getStart();
            auto end = range.getEnd();
            // No neighbour contains the time itself, as that was ruled out above, so each lies to
            // one side. For a spot at 1.0 s with the range 0.9 to 1.1, a neighbour from 0.8 to
            // 0.95 moves the start to 0.95, and one from 1.05 to 1.2 moves the end to 1.05.
            if (neighbour.getEnd() <= time)
            {
                start = juce::jmax (start, neighbour.getEnd());
                end = juce::jmax (end, start);
            }
            else
            {
                end = juce::jmin (end, neighbour.getStart());
                start = juce::jmin (start, end);
            }
            range = { start, end };
        }
    }

    const auto start = lanes::snapToEdge (lane, range.getStart());
    // Each end snaps on its own, so the end is held at or after the start, and only then is the
    // length judged.
    const auto end = juce::jmax (lanes::snapToEdge (lane, range.getEnd()), start);
    if (end - start < minimumSpotLength)
        return std::nullopt;

    auto region = makeRegion (kind, { start, end });
    std::optional<SectionRegion> first;
    const auto joined = lanes::getRangeJoinedWithSameKind (lane, { start, end }, kind, &first);
    // When the new spot joins an existing one, that one's region is used for the whole joined
    // range, so its settings are kept.
    if (first.has_value())
        region = *first;

    lane.insert (SectionRegionList::makeNode (std::move (region), joined));
    if (! commit (lanes, "Add " + getKindName (kind)))
        return std::nullopt;
    return Ref { kind, joined };
}

//==============================================================================
std::vector<Editor::Item> Editor::collectItems (const Lanes& lanes, const std::vector<Ref>& refs) const
{
    // References that match no spot are dropped, and two that lead to the same spot give one item.
    // The range comes from the node found, not from the reference, and the target starts out equal
    // to it.
    std::vector<Item> items;
    for (const auto& ref : refs)
    {
        const auto& lane = ref.kind == Kind::Pop ? lanes.plosiveRegions : lanes.regions;
        const auto* node = lanes::findNode (lane, ref);
        if (node == nullptr)
            continue;

        const auto already = std::any_of (items.begin(), items.end(), [&] (const Item& item)
                                          { return item.kind == ref.kind && item.range == node->range; });
        if (! already)
            items.push_back ({ ref.kind, node->value, node->range, node->range });
    }
    std::sort (items.begin(), items.end(), [] (const Item& a, const Item& b) { return a.range.getStart() < b.range.getStart(); });
    return items;
}

// Shared last step of moving and resizing: lifts the items out, places each at its target and
// commits. The items come by value because they are sorted and altered here. The result is empty
// if there was nothing to place or commit refused.
std::vector<Ref> Editor::placeSpots (Lanes& lanes, std::vector<Item> items, const juce::String& verb)
{
    if (items.empty())
        return {};

    // Lift every spot out first, so that the group can be placed over its own old places.
    for (const auto& item : items)
        overwriteWithDynamics (laneOf (lanes, item.kind), item.range);

    // The items came sorted by their old starts, and resizing can change that order. Placing them
    // from left to right makes the outcome of an overlap independent of the order of the
    // references.
    std::sort (items.begin(), items.end(), [] (const Item& a, const Item& b) { return a.target.getStart() < b.target.getStart(); });

    std::vector<Ref> placed;
    std::vector<Kind> kinds;
    for (auto& item : items)
    {
        auto& lane = laneOf (lanes, item.kind);
        const auto start = lanes::snapToEdge (lane, item.target.getStart());
        const auto end = juce::jmax (lanes::snapToEdge (lane, item.target.getEnd()), start);

        // Touching the old range counts as having left it: a spot from 1.0 to 1.2 s has left at
        // 1.2 to 1.4, but not at 1.1 to 1.3. As long as it overlaps its old place, a sibilant or
        // pop keeps its analysed gain.
        const auto leftItsPlace = end <= item.range.getStart() || item.range.getEnd() <= start;
        if (leftItsPlace && (item.kind == Kind::Sibilant || item.kind == Kind::Pop))
            markUserPlaced (item.region, item.kind, { start, end });

        const auto joined = lanes::getRangeJoinedWithSameKind (lane, { start, end }, item.kind);

        // Dropped inside a pause or breath: the spot becomes that one, at its own level.
        if (item.kind == Kind::Pause || item.kind == Kind::Breath)
        {
            const auto* host = lane.find (joined.getStart() + joined.getLength() * 0.5);
            // Equal edges mean that the joined range is just the existing spot, with nothing added
            // by the dropped one.
            if (hasSection (host, item.kind) && host->getStart() == joined.getStart() && host->getEnd() == joined.getEnd())
            {
                // The total is taken before the analysis gain is replaced, so that the level stays
                // the same. With -3 dB from the user and -20 dB from the analysis it is -23 dB;
                // over a host analysed at -18 dB the user gain becomes -5 dB.
                const auto oldTotal = item.region.getUserGainDb() + item.region.analysisGainDb;
                const auto leftAlone = item.region.isLeftAlone();
                item.region.copyAnalysisFrom (host->value);
                item.region.setLeftAlone (leftAlone);
                item.region.setUserGainDb (oldTotal - item.region.analysisGainDb);
            }
        }

        lane.insert (SectionRegionList::makeNode (item.region, joined));
        placed.push_back ({ item.kind, joined });
        kinds.push_back (item.kind);
    }

    // Placing a later spot can join or cover an earlier one, so each is looked up again, and two
    // that became one give a single reference. This must come before commit, which moves the lanes
    // away.
    std::vector<Ref> result;
    for (const auto& ref : placed)
    {
        const auto* node = lanes::findNode (laneOf (lanes, ref.kind), ref);
        if (node == nullptr)
            continue;
        const auto duplicate = std::any_of (result.begin(), result.end(), [&] (const Ref& r)
                                            { return r.kind == ref.kind && r.range == node->range; });
        if (! duplicate)
            result.push_back ({ ref.kind, node->range });
    }

    if (! commit (lanes, verb + " " + describeSpots (kinds)))
        return {};
    return result;
}

// Moves all spots by the same amount, so the gaps between them stay as they were. In 10 s of
// audio, spots at 0.5 to 0.7 and 2.0 to 2.3 s asked to move by -1 move by -0.5, and asked to move
// by 9 they move by 7.7.
std::vector<Ref> Editor::moveSpots (const std::vector<Ref>& refs, double delta)
{
    if (analysable == nullptr)
        return {};

    auto lanes = getLanes();
    auto items = collectItems (lanes, refs);
    if (items.empty())
        return {};

    auto minStart = items.front().range.getStart();
    auto maxEnd = items.front().range.getEnd();
    for (const auto& item : items)
    {
        minStart = juce::jmin (minStart, item.range.getStart());
        // The items are sorted by start, and with two lanes the last to start need not be the last
        // to end.
        maxEnd = juce::jmax (maxEnd, item.range.getEnd());
    }
    // If a spot already reaches past the end, the room to the right counts as 0 rather than as a
    // push to the left.
    const auto applied = delta < -minStart ? -minStart : juce::jmin (delta, juce::jmax (getLength() - maxEnd, 0.0));

    for (auto& item : items)
    {
        const auto start = item.range.getStart() + applied;
        item.target = { start, juce::jmax (item.range.getEnd() + applied, start) };
    }
    return placeSpots (lanes, std::move (items), "Move");
}

// Unlike a move, each spot is clamped by itself, so at a limit one spot can stop while the others
// go on.
std::vector<Ref> Editor::resizeSpots (const std::vector<Ref>& refs, double startDelta, double endDelta)
{
    if (analysable == nullptr)
        return {};

    auto lanes = getLanes();
    auto items = collectItems (lanes, refs);
    const auto length = getLength();
    for (auto& item : items)
        item.target = clampResizedRange (item.range, item.range.getStart() + startDelta, item.range.getEnd() + endDelta, length);
    return placeSpots (lanes, std::move (items), "Resize");
}

// Takes an absolute range for a single spot but goes the same way as resizeSpots, so the returned
// range can differ from the one asked for after clamping, snapping and joining.
std::optional<Ref> Editor::setSpotRange (const Ref& ref, juce::Range<double> newRange)
{
    if (analysable == nullptr)
        return std::nullopt;

    auto lanes = getLanes();
    auto items = collectItems (lanes, { ref });
    if (items.empty())
        return std::nullopt;

    items.front().target = clampResizedRange (items.front().range, newRange.getStart(), newRange.getEnd(), getLength());
    const auto result = placeSpots (lanes, std::move (items), "Resize");
    if (result.empty())
        return std::nullopt;
    return result.front();
}

void Editor::removeSpots (const std::vector<Ref>& refs)
{
    if (analysable == nullptr)
        return;

    auto lanes = getLanes();
    const auto items = collectItems (lanes, refs);
    // Leaves before commit, so unknown references add no empty undo step.
    if (items.empty())
        return;

    std::vector<Kind> kinds;
    for (const auto& item : items)
    {
        overwriteWithDynamics (laneOf (lanes, item.kind), item.range);
        kinds.push_back (item.kind);
    }
    commit (lanes, "Remove " + describeSpots (kinds));
}

//==============================================================================
void Editor::applyToSpots (const std::vector<Ref>& refs, const std::function<juce::String (const std::vector<Kind>&)>& describe,
                           const std::function<void (SectionRegion&, Kind, const ValueSettings&)>& change, bool adjustableOnly)
{
    // Common path of all edits that change a region and leave its range alone. Each change works
    // on the item's copy, which is then inserted over the original.
    if (analysable == nullptr)
        return;

    auto lanes = getLanes();
    auto items = collectItems (lanes, refs);
    const auto settings = getValueSettings (*analysable);
    // Spots that cannot be adjusted are skipped, and the undo name leaves them out: of three spots
    // with one left alone, two are changed and named.
    if (adjustableOnly)
        items.erase (std::remove_if (items.begin(), items.end(), [&] (const Item& item)
                                     { return ! isAdjustable (item.region, item.range, item.kind, settings); }),
                     items.end());
    if (items.empty())
        return;

    std::vector<Kind> kinds;
    for (auto& item : items)
    {
        kinds.push_back (item.kind);
        change (item.region, item.kind, settings);
        laneOf (lanes, item.kind).insert (SectionRegionList::makeNode (item.region, item.range));
    }
    commit (lanes, describe (kinds));
}

// The amount is added to each spot's own value, so +2 asks for -8 and -18 dB where the spots had
// -10 and -20.
void Editor::changeValueDb (const std::vector<Ref>& refs, float amountDb)
{
    applyToSpots (
        refs, [] (const std::vector<Kind>& kinds) { return "Change " + describeSpots (kinds); },
        [amountDb] (SectionRegion& region, Kind kind, const ValueSettings& settings)
        { applyValueDb (region, kind, getValueDb (region, kind, settings) + amountDb, settings); },
        true);
}

void Editor::setValueDb (const Ref& ref, float db)
{
    applyToSpots (
        { ref }, [] (const std::vector<Kind>& kinds) { return "Change " + describeSpots (kinds); },
        [db] (SectionRegion& region, Kind kind, const ValueSettings& settings) { applyValueDb (region, kind, db, settings); },
        true);
}

// Also runs on spots that are not adjustable, since one that was left alone could otherwise never
// be brought back.
void Editor::setLeftAlone (const std::vector<Ref>& refs, bool leaveAlone)
{
    applyToSpots (
        refs,
        [leaveAlone] (const std::vector<Kind>& kinds)
        { return leaveAlone ? "Leave " + describeSpots (kinds) + " Alone" : "Use " + describeSpots (kinds) + " Again"; },
        [leaveAlone] (SectionRegion& region, Kind kind, const ValueSettings&)
        {
            // Pops keep this state in a property of their own. Using a pop again removes the
            // property instead of storing true, so the region goes back to its default.
            if (kind != Kind::Pop)
                region.setLeftAlone (leaveAlone);
            else if (leaveAlone)
                region.setDataProperty ("PlosiveEnabled", false);
            else
                region.removeDataProperty ("PlosiveEnabled");
        },
        false);
}

void Editor::useSuggestedValue (const std::vector<Ref>& refs)
{
    applyToSpots (
        refs, [] (const std::vector<Kind>&) { return juce::String ("Use Suggested Value"); },
        [] (SectionRegion& region, Kind kind, const ValueSettings&)
        {
            switch (kind)
            {
                case Kind::Pause:
                case Kind::Breath:
                    // With no gain from the user, the gain found by the analysis remains.
                    region.setUserGainDb (0.0f);
                    break;
                case Kind::Sibilant:
                    region.resetSibilanceEdits();
                    break;
                case Kind::Pop:
                    region.removeDataProperty ("PlosiveStrength");
                    region.setUserGainDb (0.0f);
                    break;
            }
        },
        false);
}

void Editor::clearEdits (const std::vector<Kind>& kinds)
{
    if (analysable == nullptr)
        return;

    // Opens its own undo step even during a gesture, and does so before the model is asked to
    // restore anything.
    if (auto undoManager = analysable->getUndoManager())
        undoManager->beginNewTransaction ("Clear Edits");

    // A section enters the list once, even if a kind is given twice.
    juce::Array<const ParameterSection*> sections;
    for (const auto kind : kinds)
        sections.addIfNotAlreadyThere (&getSection (kind));
    analysable->restoreDetectedSections (sections);
}

//==============================================================================
Info Editor::getInfo (const SectionRegion& region, juce::Range<double> range, Kind kind, const ValueSettings& settings) const
{
    Info info;
    info.kind = kind;
    info.range = range;
    info.valueDb = getValueDb (region, kind, settings);

    switch (kind)
    {
        case Kind::Pause:
        case Kind::Breath:
            info.suggestedDb = juce::jlimit (-60.0f, 0.0f, region.analysisGainDb);
            // Differences under 0.05 dB do not count as an edit.
            info.edited = std::abs (region.getUserGainDb()) >= 0.05f;
            break;
        case Kind::Sibilant:
        {
            // The suggestion is worked out on a copy without the edits, through the same
            // getValueDb as the current value, so the two can be compared.
            auto unedited = region;
            unedited.resetSibilanceEdits();
            info.suggestedDb = juce::jlimit (-24.0f, 0.0f, getValueDb (unedited, kind, settings));
            info.edited = region.hasSibilanceEdits (SectionRegion::spectralDetector) || region.hasSibilanceEdits (SectionRegion::levelDetector);
            break;
        }
        case Kind::Pop:
            // With an amount of 0.5 a gain of -12 dB suggests -6 dB; an amount of 1.5 with -30 dB
            // gives -45, which is held at -36.
            info.suggestedDb = juce::jlimit (-36.0f, 0.0f, settings.plosiveAmount * region.analysisGainDb);
            // A strength of 1 is the unedited state, compared with a small tolerance.
            info.edited = std::abs (region.getPlosiveStrength() - 1.0f) >= 1.0e-4f;
            break;
    }

    info.leftAlone = kind == Kind::Pop ? ! region.isPlosiveEnabled() : region.isLeftAlone();

    // Looks for a detection of the same kind anywhere in the range. A spot moved clear of all of
    // them therefore counts as added by the user, and a sibilant or pop marked as such stays so
    // even over a detection.
    auto detected = false;
    analysable->getDetectedRegions (modelLaneOf (kind)).forEachNodeOverlapping (range, [&] (const SectionRegionList::Node& node)
    {
        detected = detected || node.value.section == &getSection (kind);
    });
    info.userAdded = ! detected
                     || (kind == Kind::Sibilant && region.isSibilanceUserAdded())
                     || (kind == Kind::Pop && static_cast<bool> (region.getDataProperty ("PlosiveUserAdded", false)));
    return info;
}

// Reads the lanes now in the model, so during a gesture it returns the latest committed result and
// not the start lanes that getLanes gives.
std::vector<Info> Editor::getSpots (Kind kind) const
{
    std::vector<Info> result;
    if (analysable == nullptr)
        return result;

    const auto settings = getValueSettings (*analysable);
    analysable->getEditedRegions (modelLaneOf (kind)).forEachNode ([&] (const SectionRegionList::Node& node)
    {
        if (node.value.section == &getSection (kind))
            result.push_back (getInfo (node.value, node.range, kind, settings));
    });
    return result;
}
} // namespace spot
