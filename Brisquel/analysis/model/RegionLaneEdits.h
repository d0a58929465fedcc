#pragma once

#include "SectionRegionLane.h"

#include <Brisquel/analysis/regions/SectionRegionList.h>

#include <functional>
#include <optional>

class ParameterSection;

// Whole-lane operations behind the analysable's region edits. Each takes and returns lists
// by value and touches no analysable.

using RegionFilter = std::function<bool (const SectionRegion&)>;

/** The smallest range covering every region of a that b lacks (by midpoint lookup, bounds
    and value) and every region of b that a lacks; empty when the lists agree. Only regions
    that pass the filter are looked at (all with an empty filter). */
[[nodiscard]] std::optional<juce::Range<double>> getChangedRange (const SectionRegionList& a, const SectionRegionList& b,
                                                                  const RegionFilter& filter);

/** A Sibilance region with "SibilanceUserAdded" or a Lowend region with "PlosiveUserAdded". */
[[nodiscard]] bool isUserAddedRegion (const SectionRegion& region);

/** Clears a region's user edits: sibilance edits, plosive switch and strength, user gain,
    "left alone". */
void resetRegionUserEdits (SectionRegion& region);

/** Main: neighbours with the same name merge; Plosive: only neighbouring Dynamics merge. */
void mergeLane (SectionRegionList& list, SectionRegionLane lane);

/** User-added regions become Dynamics, every other region loses its user edits. */
[[nodiscard]] SectionRegionList withoutUserEdits (SectionRegionList list, SectionRegionLane lane);

/** Blanks the given sections' regions of `edited` within range to Dynamics, then brings the
    detected regions of those sections back where the result holds plain Dynamics. */
[[nodiscard]] SectionRegionList restoreDetectedSections (const SectionRegionList& edited, const SectionRegionList& detected,
                                                         const juce::Array<const ParameterSection*>& sections,
                                                         juce::Range<double> range, SectionRegionLane lane);
