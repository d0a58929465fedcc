/*
 * Swaps a chunk's old detected sibilants for those of a new detection. The old ones first turn
 * back into Dynamics, then the new ones are clipped against the Dynamics regions and inserted, so
 * the reset has to come first.
 */
#include "SibilanceRegionRebuild.h"

#include <Brisquel/parameters/ProductParameters.h>

#include <qv_dsp/loudness/Loudness.h>

#include <utility>
#include <vector>

bool isTooQuietForSibilance (ChunkContext& context, juce::Range<double> range, int method)
{
    const auto level = qv_dsp::getLoudness (context.getBlock (range), qv_dsp::LoudnessType::meanAbsolute, context.getSampleRate());
    return isTooQuietForSpectralSibilance (level, method);
}

void rebuildSibilanceRegions (ChunkContext& context, const SibilanceDetection& detection)
{
    auto& data = context.data();
    auto& regions = data.regions;
    const auto s = data.range.getStart();
    const auto method = context.getSibilanceDetectionMethod();

    regions.forEachNodeOverlapping (data.range, [] (SectionRegionList::Node& node)
    {
        if (node.value.isUneditedDetectedSibilance())
            node.value = SectionRegion (&bq_sections::dynamics);
    });
    // Without this merge the borders of the former sibilants would cut a new one into pieces, each
    // facing the 40 ms minimum alone.
    regions.mergeAdjacentLabelsWithSameName();

    const auto d = context.getDurationSeconds();
    const auto fresh = sibilanceRegionsFromFrameMasks (detection, d, method);

    // Gathered first, because inserting would change the list while it is being walked.
    std::vector<SectionRegionList::NodePtr> collected;
    fresh.forEachNode ([&] (const SectionRegionList::Node& n)
    {
        if (! n.value.isSibilance() || isTooQuietForSibilance (context, n.range, method))
            return;

        // Detected times count from the chunk start, the snapshot's regions from the timeline's,
        // hence the offset s.
        const auto a = s + n.getStart();
        const auto b = juce::jmax (s + n.getEnd(), a);
        std::as_const (regions).forEachNodeOverlapping ({ a, b }, [&] (const SectionRegionList::Node& m)
        {
            if (m.value.section != &bq_sections::dynamics)
                return;
            const auto start = juce::jmax (a, m.getStart());
            const auto end = juce::jmax (juce::jmin (b, m.getEnd()), start);
            // Tested per clipped piece, so one detection can yield several regions or none.
            if (end - start >= 0.04)
                collected.push_back (SectionRegionList::makeNode (n.value, { start, end }));
        });
    });

    for (auto& node : collected)
        regions.insert (std::move (node));
    regions.mergeAdjacentLabelsWithSameName();
}
