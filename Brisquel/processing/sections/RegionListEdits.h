#pragma once

#include <Brisquel/analysis/regions/SectionRegionList.h>

#include <functional>

/** Removes the nodes the predicate accepts, from the last to the first, and gives their time
    to the neighbours: half to each when both exist, all to the one that exists. The
    predicate sees each node linked to its current neighbours. */
void removeIfAndFillGaps (SectionRegionList& list, const std::function<bool (const SectionRegionList::Node&)>& predicate);

/** A lane of one Dynamics region over [0, duration]. */
[[nodiscard]] SectionRegionList makeVoiceLane (double duration);

/** Nodes of the named section shorter than the given length (seconds). */
[[nodiscard]] std::function<bool (const SectionRegionList::Node&)> isShorterRegionOf (const juce::String& name, double seconds);
