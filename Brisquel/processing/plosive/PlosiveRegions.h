#pragma once

#include "PlosiveDetection.h"

#include <Brisquel/analysis/regions/SectionRegionList.h>

#include <optional>

namespace plosive
{
/** A detection of one range of the dry file; frame k is frame startFrame + k of the file.
    Shared between the cache, a chunk's snapshot and its acceptance; never changed. */
struct BlockDetection
{
    juce::int64 startFrame = 0;
    Detection detection;
};

/** Data property keys of plosive regions. */
namespace plosive_keys
{
inline const juce::Identifier peakDb ("PlosivePeakDb");
inline const juce::Identifier userAdded ("PlosiveUserAdded");
} // namespace plosive_keys

/** A plosive lane for one detection: one Dynamics region over [0, max (0.01, length)] and a
    Lowend region per event (analysis gain and "PlosivePeakDb" = the event's peak). With a
    keep range, only events that start inside it count. */
[[nodiscard]] SectionRegionList regionListFromDetection (const Detection& detection, double lengthSeconds,
                                                         juce::int64 startFrame,
                                                         std::optional<juce::Range<double>> keepRange);

/** Inserts each Lowend region of other that overlaps no Lowend region of lane (touching is
    not overlapping); fillers of other and existing plosives of lane are never copied or replaced. */
void addNonOverlappingPlosives (SectionRegionList& lane, const SectionRegionList& other);

/** Merges the plosives of detected for range into lane unless coveredRanges covers it
    already (0.001 s tolerance); then adds range to the sorted, non-overlapping covered
    ranges. False when nothing was done. */
bool addDetectedPlosives (SectionRegionList& lane, juce::Array<juce::Range<double>>& coveredRanges,
                          const SectionRegionList& detected, juce::Range<double> range, double lengthSeconds);
} // namespace plosive
