/*
 * Builds plosive lanes from detections and merges them into an existing lane.
 * regionListFromDetection turns events into regions on top of a filler; addDetectedPlosives adds
 * such a lane to another one and records the time range it covered, so that a range is not merged
 * twice.
 */
#include "PlosiveRegions.h"

#include <Brisquel/parameters/ProductParameters.h>

namespace plosive
{
namespace
{
void addFiller (SectionRegionList& lane, double lengthSeconds)
{
    const auto length = juce::jmax (0.0, juce::jmax (0.01, lengthSeconds));
    lane.insert (SectionRegionList::makeNode (SectionRegion(), { 0.0, length }));
}
} // namespace

SectionRegionList regionListFromDetection (const Detection& detection, double lengthSeconds, juce::int64 startFrame,
                                           std::optional<juce::Range<double>> keepRange)
{
    SectionRegionList lane;
    const auto length = juce::jmax (0.0, juce::jmax (0.01, lengthSeconds));
    // Inserted even when there are no events: composeGainDb takes an empty lane as a request for
    // the detector's own gains.
    addFiller (lane, lengthSeconds);

    for (const auto& event : detection.events)
    {
        auto start = 0.0, end = 0.0;
        if (detection.hopSize > 0 && detection.sampleRate > 0.0)
        {
            // Event frames count from startFrame: event frame 20 with startFrame 1800, a hop of
            // 240 and 48000 Hz starts at 1820 * 240 / 48000 = 9.1 s.
            start = static_cast<double> (event.startFrame + startFrame) * detection.hopSize / detection.sampleRate;
            end = static_cast<double> (event.endFrame + startFrame) * detection.hopSize / detection.sampleRate;
        }

        // Half-open, so an event that starts exactly where two ranges meet is kept for the later
        // one only.
        if (keepRange.has_value() && ! (keepRange->getStart() <= start && start < keepRange->getEnd()))
            continue;

        const auto s = juce::jmax (0.0, start);
        auto e = juce::jmax (end, start);
        e = juce::jmin (e, length);
        // Needed again after the limit to length: an event starting past the end would otherwise
        // have its end before its start. Such events become empty and are dropped.
        e = juce::jmax (e, s);
        if (e == s)
            continue;

        SectionRegion region (&bq_sections::lowend);
        region.analysisGainDb = event.peakDb;
        region.setDataProperty (plosive_keys::peakDb, event.peakDb);
        lane.insert (SectionRegionList::makeNode (std::move (region), { s, e }));
    }

    return lane;
}

void addNonOverlappingPlosives (SectionRegionList& lane, const SectionRegionList& other)
{
    juce::Array<juce::Range<double>> taken;
    lane.forEachNode ([&] (const SectionRegionList::Node& node)
    {
        if (node.value.isPlosive())
            taken.add (node.range);
    });

    std::vector<SectionRegionList::NodePtr> toInsert;
    other.forEachNode ([&] (const SectionRegionList::Node& node)
    {
        if (! node.value.isPlosive())
            return;
        for (const auto& r : taken)
            if (node.getStart() < r.getEnd() && node.getEnd() > r.getStart())
                return;
        // Added here too, so of two overlapping plosives in other only the first is taken.
        taken.add (node.range);
        toInsert.push_back (node.clone());
    });

    for (auto& node : toInsert)
        lane.insert (std::move (node));
}

bool addDetectedPlosives (SectionRegionList& lane, juce::Array<juce::Range<double>>& coveredRanges,
                          const SectionRegionList& detected, juce::Range<double> range, double lengthSeconds)
{
    constexpr double tolerance = 0.001;
    for (const auto& c : coveredRanges)
        if (c.getStart() <= range.getStart() + tolerance && c.getEnd() >= range.getEnd() - tolerance)
            return false;

    if (lane.isEmpty())
        addFiller (lane, lengthSeconds);

    addNonOverlappingPlosives (lane, detected);

    auto merged = range;
    // Walks backwards because removal shifts the later elements. Ranges that overlap or touch
    // within the tolerance are joined: [0, 10] and [20, 30] with a new [10, 20] become [0, 30].
    for (auto i = coveredRanges.size(); --i >= 0;)
    {
        const auto c = coveredRanges.getReference (i);
        if (! (merged.getEnd() + tolerance < c.getStart()) && ! (merged.getStart() - tolerance > c.getEnd()))
        {
            coveredRanges.remove (i);
            merged = { juce::jmin (c.getStart(), merged.getStart()), juce::jmax (c.getEnd(), merged.getEnd()) };
        }
    }

    // Goes in behind the ranges that start no later, which keeps the list sorted.
    int index = 0;
    while (index < coveredRanges.size() && ! (coveredRanges.getReference (index).getStart() > merged.getStart()))
        ++index;
    coveredRanges.insert (index, merged);
    return true;
}
} // namespace plosive
