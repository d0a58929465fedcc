/*
 * Checks how a chunk's audio or labels become a lane of Gate, Breath, Sibilance and Dynamics
 * regions, from the list edits up to the merge into the snapshot. The level detectors are called
 * directly on a buffer, while detectSectionRegions and updateAnalysisCacheSectionRegions work on a
 * Chunk and leave their result in chunk.data.regions. Labels and detected lists count from the
 * chunk's start, whereas the snapshot's regions are in file time, so a chunk that starts at 10 s
 * moves a label at 1 s to 11 s. Signal, labels and parameters must be set before the detection
 * call, because it reads them at once.
 */
#include <Brisquel/processing/context/tests/ChunkTestSupport.h>
#include <Brisquel/processing/sections/QuietUncertainVoice.h>
#include <Brisquel/processing/sections/RegionListEdits.h>
#include <Brisquel/processing/sections/SectionRegionDetection.h>

#include <gtest/gtest.h>

using chunk_test::Chunk;

namespace
{
SectionRegionList laneOf (const std::vector<std::tuple<const ParameterSection*, double, double>>& regions)
{
    SectionRegionList list;
    // Nodes are appended in the order given, so callers list the regions in ascending order with
    // each start equal to the previous end.
    for (const auto& [section, s, e] : regions)
        list.appendUnchecked (SectionRegionList::makeNode (SectionRegion (section), { s, e }));
    return list;
}

std::vector<std::tuple<juce::String, double, double>> contents (const SectionRegionList& list)
{
    std::vector<std::tuple<juce::String, double, double>> out;
    list.forEachNode ([&] (const SectionRegionList::Node& n) { out.emplace_back (n.value.getName(), n.getStart(), n.getEnd()); });
    return out;
}
} // namespace

TEST (RegionListEdits, RemovedRegionsGiveTheirTimeToTheNeighbours)
{
    // The breath lasts 0.09 s, under the 0.1 s limit. Both neighbours take half of it: 1.0 + 0.045
    // and 1.09 - 0.045 meet at 1.045, so the lane keeps its full length without a gap.
    auto list = laneOf ({ { &bq_sections::dynamics, 0.0, 1.0 }, { &bq_sections::breath, 1.0, 1.09 }, { &bq_sections::dynamics, 1.09, 2.0 } });
    removeIfAndFillGaps (list, isShorterRegionOf ("Breath", 0.1));
    const auto c = contents (list);
    ASSERT_EQ (c.size(), 2u);
    EXPECT_DOUBLE_EQ (std::get<2> (c[0]), 1.045);
    EXPECT_DOUBLE_EQ (std::get<1> (c[1]), 1.045);

    // At the edges all the time goes to the one neighbour; neighbours seen by the predicate
    // are those left after the removals behind it.
    auto edges = laneOf ({ { &bq_sections::gate, 0.0, 0.05 }, { &bq_sections::dynamics, 0.05, 1.0 }, { &bq_sections::gate, 1.0, 1.02 } });
    removeIfAndFillGaps (edges, isShorterRegionOf ("Gate", 0.1));
    ASSERT_EQ (edges.size(), 1);
    EXPECT_DOUBLE_EQ (edges.getFirst()->getStart(), 0.0);
    EXPECT_DOUBLE_EQ (edges.getFirst()->getEnd(), 1.02);
    // The first node was removed, so the survivor must also be relinked as the head; a stale prev
    // would point at a removed node.
    EXPECT_EQ (edges.getFirst()->prev, nullptr);
}

TEST (SectionDetection, ThresholdGateFollowsTheEnvelope)
{
    // 1 s of tone at -20 dB, 1 s at -70 dB, 1 s at -20 dB; threshold -50 dB.
    Chunk chunk (3.0);
    chunk.fillSine (0.0, 1.0, 0.1f);
    chunk.fillSine (1.0, 2.0, 0.000316f);
    chunk.fillSine (2.0, 3.0, 0.1f);

    const auto lane = detectThresholdGateRegions (chunk.data.buffer, 48000.0, -50.0f);
    // The follower starts from silence, so the first milliseconds are a pause as well.
    ASSERT_EQ (lane.size(), 4);
    EXPECT_EQ (lane.getFirst()->value.getName(), "Gate");
    EXPECT_LT (lane.getFirst()->getEnd(), 0.01);

    // The envelope falls through -56 dB shortly after the drop and climbs back over -50 dB
    // soon after the tone returns.
    const auto* pause = lane.find (1.5);
    // Start and end are checked as windows because the envelope lags the signal on both sides: the
    // pause begins after the drop at 1 s and ends after the tone is back at 2 s.
    ASSERT_NE (pause, nullptr);
    EXPECT_EQ (pause->value.getName(), "Gate");
    EXPECT_GT (pause->getStart(), 1.0);
    EXPECT_LT (pause->getStart(), 1.5);
    EXPECT_GT (pause->getEnd(), 2.0);
    EXPECT_LT (pause->getEnd(), 2.1);
    EXPECT_DOUBLE_EQ (lane.getLast()->getEnd(), 3.0);

    // A buffer without channels or samples still yields one region, so callers don't get an empty
    // lane.
    EXPECT_EQ (detectThresholdGateRegions (juce::AudioBuffer<float> (0, 0), 48000.0, -50.0f).size(), 1);
}

TEST (SectionDetection, QuietRegionsLastAtLeastTheMinimum)
{
    // The cleared stretches last 0.4 s and 0.7 s, one on each side of the 0.5 s minimum used
    // below.
    Chunk chunk (3.0, 48000.0, 2);
    chunk.fillSine (0.0, 3.0, 0.5f);
    for (auto [from, to] : { std::pair { 0.5, 0.9 }, std::pair { 1.5, 2.2 } })
        chunk.data.buffer.clear (static_cast<int> (from * 48000.0), static_cast<int> ((to - from) * 48000.0));
    // A loud second channel keeps the first stretch voice.
    chunk.data.buffer.setSample (1, static_cast<int> (1.8 * 48000.0), 0.01f);

    // The single 0.01 sample is -40 dB, above the -50 dB limit, and one channel is enough to break
    // a quiet stretch. It splits 1.5 to 2.2 s into about 0.3 s and 0.4 s. Neither these nor the
    // stretch at 0.5 s reach 0.5 s, so one undivided region remains.
    const auto c = contents (detectQuietRegions (chunk.data.buffer, 48000.0, 0.5, -50.0f));
    ASSERT_EQ (c.size(), 1u);

    // With that sample silent the second stretch is 0.7 s again and becomes a pause between two
    // voice regions. The 0.4 s stretch is still too short, hence three regions and not five.
    chunk.data.buffer.setSample (1, static_cast<int> (1.8 * 48000.0), 0.0f);
    const auto d = contents (detectQuietRegions (chunk.data.buffer, 48000.0, 0.5, -50.0f));
    ASSERT_EQ (d.size(), 3u);
    EXPECT_EQ (std::get<0> (d[1]), "Gate");
    EXPECT_NEAR (std::get<1> (d[1]), 1.5, 0.001);
    EXPECT_NEAR (std::get<2> (d[1]), 2.2, 0.001);
}

TEST (SectionDetection, LabelsBecomeRegionsAfterTheCleanUps)
{
    // The chunk holds 6 s and starts 10 s into the file, inside a 30 s lane. This shows both the
    // shift to file time and that regions outside 10 to 16 s are left alone.
    Chunk chunk (6.0, 48000.0, 1, 10.0);
    chunk.fillSine (0.0, 6.0, 0.3f);
    chunk.data.regions = laneOf ({ { &bq_sections::dynamics, 0.0, 30.0 } });
    chunk.set (bq_params::gateCloseSpeed, 40.0);
    chunk.set (bq_params::gateOpenSpeed, 60.0);

    // A label lasts until the next one starts: pauses at 1.0 to 2.5 and 2.6 to 4.0 with a breath
    // of 0.1 s between them, then a breath of 0.09 s inside voice.
    auto lane = qv_sedtools::LabelLane::create ("Detection");
    for (auto [name, start] : { std::pair { "Dynamics", 0.0 }, { "Gate", 1.0 }, { "Breath", 2.5 }, { "Gate", 2.6 },
                                { "Dynamics", 4.0 }, { "Breath", 4.5 }, { "Dynamics", 4.59 } })
        lane->addLabel ({ name, start });
    chunk.data.cache.inferenceLabels = lane;

    detectSectionRegions (*chunk.context, std::nullopt);

    // The 0.1 s breath between two long pauses joins them; the 0.09 s breath is voice.
    int gates = 0, breaths = 0;
    chunk.data.regions.forEachNode ([&] (const SectionRegionList::Node& n)
    {
        gates += n.value.getName() == "Gate" ? 1 : 0;
        breaths += n.value.getName() == "Breath" ? 1 : 0;
    });
    EXPECT_EQ (gates, 1);
    EXPECT_EQ (breaths, 0);
    const auto* gate = chunk.data.regions.find (12.0);
    ASSERT_NE (gate, nullptr);
    EXPECT_EQ (gate->value.getName(), "Gate");
    // Label times 1.0 and 4.0 plus the chunk start of 10 s. The joined pause spans the breath that
    // separated its two halves.
    EXPECT_NEAR (gate->getStart(), 11.0, 1.0e-9);
    EXPECT_NEAR (gate->getEnd(), 14.0, 1.0e-9);
    EXPECT_EQ (chunk.data.regions.find (14.55)->value.getName(), "Dynamics");
    // 29 s lies behind the chunk's end at 16 s, so the merge must have kept the old region there.
    EXPECT_EQ (chunk.data.regions.find (29.0)->value.getName(), "Dynamics");
    // The speeds are set in milliseconds and the fades are held in seconds: closing at 40 gives a
    // fade-in of 0.04, opening at 60 a fade-out of 0.06.
    EXPECT_DOUBLE_EQ (gate->value.fadeInSeconds, 0.04);
    EXPECT_DOUBLE_EQ (gate->value.fadeOutSeconds, 0.06);
}

TEST (SectionDetection, SliversOfVoiceBetweenDetectedRegionsGoToTheirNeighbours)
{
    // A sibilance that ends a hair before a pause: in file time, 124 s in, the voice between them
    // rounds to nothing; at the file's start it stays a sliver. Neither may reach the lane.
    const auto hair = std::nextafter (0.22, 1.0);
    for (const auto start : { 124.0, 0.0 })
    {
        SCOPED_TRACE (start);
        Chunk chunk (2.0, 48000.0, 1, start);
        chunk.data.regions = laneOf ({ { &bq_sections::dynamics, start, start + 2.0 } });
        auto list = laneOf ({ { &bq_sections::sibilance, 0.0, 0.22 }, { &bq_sections::dynamics, 0.22, hair },
                              { &bq_sections::gate, hair, 1.0 }, { &bq_sections::dynamics, 1.0, 2.0 } });

        updateAnalysisCacheSectionRegions (*chunk.context, list);

        const auto c = contents (chunk.data.regions);
        ASSERT_EQ (c.size(), 3u);
        EXPECT_EQ (std::get<0> (c[0]), "Sibilance");
        EXPECT_EQ (std::get<0> (c[1]), "Gate");
        EXPECT_EQ (std::get<0> (c[2]), "Dynamics");
        for (size_t i = 0; i < c.size(); ++i)
        {
            // A region of a millisecond or less would be a leftover of the sliver. Neighbouring
            // edges are compared exactly, because a difference of one rounding step would already
            // be a gap or an overlap in the lane.
            EXPECT_GT (std::get<2> (c[i]) - std::get<1> (c[i]), 0.001) << i;
            if (i > 0)
                EXPECT_EQ (std::get<1> (c[i]), std::get<2> (c[i - 1])) << i;
        }
        // The edge may land on either side of the sliver, so it is compared with a tolerance; the
        // chunk's end is not moved and must match exactly.
        EXPECT_NEAR (std::get<1> (c[1]), start + 0.22, 1.0e-9);
        EXPECT_EQ (std::get<2> (c[2]), start + 2.0);
    }
}

TEST (SectionDetection, WithoutLabelsOrLoudnessThePausesStillComeFromTheChunk)
{
    // No dry file to measure: the chunk's own loudness stands in instead of a missing value.
    Chunk chunk (3.0);
    chunk.fillSine (0.0, 1.0, 0.3f);
    chunk.fillSine (2.0, 3.0, 0.3f);
    chunk.data.regions = laneOf ({ { &bq_sections::dynamics, 0.0, 3.0 } });
    detectSectionRegions (*chunk.context, std::nullopt);

    // Edges within a millisecond, and no extra pause at the start, are what a magnitude test
    // gives. The envelope follower of detectThresholdGateRegions would open with a short pause and
    // lag behind both edges.
    const auto c = contents (chunk.data.regions);
    ASSERT_EQ (c.size(), 3u);
    EXPECT_EQ (std::get<0> (c[1]), "Gate");
    EXPECT_NEAR (std::get<1> (c[1]), 1.0, 0.001);
    EXPECT_NEAR (std::get<2> (c[1]), 2.0, 0.001);
    // The failed measurement is reported but doesn't stop the detection. The path in the message
    // is that of a default-constructed juce::File.
    EXPECT_TRUE (chunk.errors.contains ("Failed to load dry audio file for LUFS computation: " + juce::File().getFullPathName()));
}

TEST (SectionDetection, NothingIsDetectedUnlessTheChunkNeedsIt)
{
    Chunk chunk (1.0);
    chunk.data.cache.needsRegionDetection = false;
    detectSectionRegions (*chunk.context, std::nullopt);
    // The lane started empty and must stay so: the call returns without adding even a Dynamics
    // region.
    EXPECT_TRUE (chunk.data.regions.isEmpty());
}

TEST (QuietUncertainVoice, LabelledRanges)
{
    auto lane = qv_sedtools::LabelLane::create ("Detection");
    lane->addLabel ({ "Dynamics", 0.0, false, 0.9f });
    lane->addLabel ({ "Gate", 1.0, false, 0.8f });
    // Each range runs to the next label, and the last one to the given duration, here 3.0.
    // `matches` tells whether the label has the requested name.
    const auto ranges = getLabelledRanges (*lane, 3.0, "Dynamics");
    ASSERT_EQ (ranges.size(), 2u);
    EXPECT_TRUE (ranges[0].matches);
    EXPECT_DOUBLE_EQ (ranges[1].end, 3.0);
    EXPECT_FALSE (ranges[1].matches);

    lane->addLabel ({ "Breath", 2.0 }); // one label without confidence: none at all
    EXPECT_TRUE (getLabelledRanges (*lane, 3.0, "Dynamics").empty());
}

TEST (QuietUncertainVoice, QuietWeakAndLonelyRangesAreFound)
{
    // Frames at the reference level + 6.5 - 30 (quiet) or - 15 (loud), reference -20 LUFS.
    const float reference = -20.0f;
    const auto quiet = reference + 6.5f - 30.0f;
    const auto loud = reference + 6.5f - 15.0f;
    const auto notQuite = reference + 6.5f - 22.0f;

    // The candidate at 1.0 to 1.5 s is quiet in every case; gap, neighbour level and confidence
    // vary. The rows bracket the limits: a loud neighbour's reach ends between 0.4 and 0.6 s, and
    // the confidence that keeps a range lies between 0.5 and 0.96.
    struct Case { const char* name; double gap; float neighbour; float confidence; bool found; };
    const Case cases[] = {
        { "loud neighbour 0.4 s away protects", 0.4, loud, 0.5f, false },
        { "loud neighbour 0.6 s away does not", 0.6, loud, 0.5f, true },
        { "a -22 dB neighbour protects nothing", 0.1, notQuite, 0.5f, true },
        { "confident voice stays", 0.6, loud, 0.96f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> frames (200, quiet);
        const juce::Range<double> candidate (1.0, 1.5);
        const juce::Range<double> other (1.5 + c.gap, 2.5 + c.gap);
        // One frame covers 20 ms, so 200 frames are 4 s. Adding 0.5 rounds to the nearest frame,
        // so that 1.9 / 0.02 gives 95 even when the quotient falls just below it.
        for (auto k = static_cast<int> (other.getStart() / 0.02 + 0.5); k < static_cast<int> (other.getEnd() / 0.02 + 0.5); ++k)
            frames[static_cast<size_t> (k)] = c.neighbour;

        const std::vector<LabelledRange> labels { { 0.0, 4.0, true, c.confidence } };
        const auto found = findQuietUncertainVoiceRanges ({ candidate, other }, labels, frames, reference);
        EXPECT_EQ (found.size(), c.found ? 1u : 0u);
        if (c.found && ! found.empty())
            EXPECT_EQ (found[0], candidate);
    }

    // Nothing is found when the reference is so low that frames at -43.5 dB lie far above it, when
    // there are no labels to take a confidence from, or when the range starts behind the last
    // frame and label at 4 s.
    const std::vector<LabelledRange> labels { { 0.0, 4.0, true, 0.5f } };
    EXPECT_TRUE (findQuietUncertainVoiceRanges ({ { 1.0, 1.5 } }, labels, std::vector<float> (200, quiet), -75.0f).empty());
    EXPECT_TRUE (findQuietUncertainVoiceRanges ({ { 1.0, 1.5 } }, {}, std::vector<float> (200, quiet), reference).empty());
    EXPECT_TRUE (findQuietUncertainVoiceRanges ({ { 5.0, 6.0 } }, labels, std::vector<float> (200, quiet), reference).empty());
}
