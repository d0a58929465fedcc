/*
 * Checks the path from analysis data and parameters to the view model the editor draws. Sources
 * are either filled by hand or gathered from a real analysable, then built into lanes, spots and
 * curves in one go or updated from a previous model. Regions are held by pointer in the sources,
 * so the lists must outlive each build that reads them. Several tests change the regions or the
 * sources between builds to show which parts are read again and which are copied.
 */
#include "ModelTestSupport.h"

#include <Brisquel/analysis/model/AnalysableChunk.h>
#include <Brisquel/ui/editor/spots/tests/SpotTestSupport.h>

#include <gtest/gtest.h>

using namespace bq_ui;
using model_test::laneOf;
using model_test::node;
using model_test::Parameters;

namespace
{
// The same values serve as ride and mouth-click curve, so one helper feeds both kinds of test. The
// ride takes its copy first because the values are moved away on the next line. Value i belongs to
// the time curveStart + i * step, which may lie before the chunk's start.
ChunkSource chunkWith (double start, double end, double curveStart, double step, std::vector<float> values)
{
    ChunkSource chunk;
    chunk.start = start;
    chunk.end = end;
    chunk.curveStart = curveStart;
    chunk.step = step;
    chunk.ride = values;
    chunk.mouthClick = std::move (values);
    chunk.status = ChunkStatus::analysed;
    return chunk;
}

// The lane must exist, as the result of the lookup is dereferenced. The reference points into the
// model, so with a temporary model it may be used just within the same statement.
const LaneModel& lane (const ViewModel& model, LaneId id) { return *model.findLane (static_cast<int> (id)); }
} // namespace

TEST (ViewModelCurves, frameStepsSegmentsAndClicks)
{
    // The step is a whole number of samples, one less than 10 ms holds: 441 - 1 at 44.1 kHz and
    // 480 - 1 at 48 kHz. A rate of 0 gives 0, which collectSegments treats as no curve.
    EXPECT_DOUBLE_EQ (frameStepSeconds (44100.0), 440.0 / 44100.0);
    EXPECT_DOUBLE_EQ (frameStepSeconds (48000.0), 479.0 / 48000.0);
    EXPECT_EQ (frameStepSeconds (0.0), 0.0);

    // A leading overlap of 0.5 s: the segment starts at the chunk's own start.
    std::vector<float> values (400);
    // Each value equals its index, so the checks below read off directly which frame was picked.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float> (i);
    const auto segments = collectSegments ({ chunkWith (30.0, 32.0, 29.5, 0.01, values), chunkWith (0, 1, 0, 0.0, values) },
                                           &ChunkSource::ride);
    ASSERT_EQ (segments.size(), 1u) << "a chunk with a step of 0 gives nothing";
    EXPECT_NEAR (segments[0].start, 30.0, 1.0e-9);
    // The curve begins 0.5 s before the chunk, so 0.5 / 0.01 = 50 frames are skipped. The 2 s of
    // the chunk then keep 200 of the remaining 350, which trims the far end as well.
    EXPECT_EQ (segments[0].values.front(), 50.0f);
    EXPECT_EQ (segments[0].values.size(), 200u);
    // 30.015 is 1.5 frames into the segment and gives the value of frame 1, that is 51, without
    // interpolation. The end at 32.0 is outside the segment.
    EXPECT_EQ (timeline::curveValueAt (segments, 30.015), 51.0f);
    EXPECT_FALSE (timeline::curveValueAt (segments, 32.0).has_value());

    // One run, its peak at the first of two equal values; a gap splits a run.
    const std::vector<CurveSegment> run { { 1.0, 0.01, { 0.2f, 0.7f, 0.9f, 0.9f, 0.3f } } };
    ASSERT_EQ (findMouthClicks (run).size(), 1u);
    // A click is placed at the middle of its peak frame: the first 0.9 has index 2, so 1.0 + 2.5 *
    // 0.01 = 1.025.
    EXPECT_NEAR (findMouthClicks (run)[0], 1.025, 1.0e-12);
    // The first segment ends at 1.02. A second one starting at 1.05 leaves a gap and makes a new
    // click, while one starting at 1.02 carries the same run on.
    const std::vector<CurveSegment> split { { 1.0, 0.01, { 0.8f, 0.9f } }, { 1.05, 0.01, { 0.9f, 0.2f } } };
    EXPECT_EQ (findMouthClicks (split).size(), 2u);
    const std::vector<CurveSegment> joined { { 1.0, 0.01, { 0.8f, 0.9f } }, { 1.02, 0.01, { 0.95f, 0.2f } } };
    EXPECT_EQ (findMouthClicks (joined).size(), 1u);
}

TEST (ViewModelSpots, statesValuesAndCounterparts)
{
    auto current = laneOf (10.0, {});
    auto pauseShort = node (bq_sections::gate, 1.0, 1.1);
    pauseShort->value.enabled = false;
    current.insert (std::move (pauseShort));
    // It is as short as the pause before it, but being enabled it counts as active: the length
    // alone does not make a spot tooShort.
    current.insert (node (bq_sections::gate, 3.0, 3.1)); // enabled: active
    auto breath = node (bq_sections::breath, 5.0, 5.3);
    breath->value.analysisGainDb = -6.0f;
    // With this gain the breath would end up above 0 dB, so the value is held at 0 while the edit
    // is still reported.
    breath->value.setUserGainDb (8.0f);
    current.insert (std::move (breath));
    current.insert (node (bq_sections::breath, 7.0, 7.3)); // no detected counterpart

    const auto detected = laneOf (10.0, [] {
        std::vector<SectionRegionList::NodePtr> n;
        n.push_back (node (bq_sections::gate, 1.0, 1.1));
        n.push_back (node (bq_sections::gate, 3.0, 3.1));
        n.push_back (node (bq_sections::breath, 5.0, 5.25));
        n.push_back (node (bq_sections::breath, 8.0, 8.2)); // removed by the user
        n.push_back (node (bq_sections::breath, 7.3, 7.5)); // only touches the user's breath
        return n;
    }());

    // The minimum is in milliseconds and the regions are in seconds: 150 ms against pauses of 0.1
    // s.
    const auto get = Parameters().set (bq_params::gateMinimumLength, 150.0).getter();
    // Starts as the opposite of the expected result, so the check fails if buildSpots leaves the
    // flag untouched.
    bool pausesRemoved = true;
    const auto pauses = buildSpots (current, &detected, { SpotKind::Pause }, get, &pausesRemoved);
    ASSERT_EQ (pauses.size(), 2u);
    EXPECT_EQ (pauses[0].state, SpotModel::tooShort);
    EXPECT_EQ (pauses[0].valueDb, 0.0f);
    EXPECT_EQ (pauses[1].state, SpotModel::active);
    EXPECT_FALSE (pauses[1].edited);
    EXPECT_FALSE (pausesRemoved);

    bool breathsRemoved = false;
    const auto breaths = buildSpots (current, &detected, { SpotKind::Breath }, get, &breathsRemoved);
    ASSERT_EQ (breaths.size(), 2u);
    EXPECT_EQ (breaths[0].valueDb, 0.0f) << "a breath is never raised";
    EXPECT_TRUE (breaths[0].valueEdited);
    // The user's breath ends at 5.3 and the detected one at 5.25; the overlap pairs them and the
    // different end marks the range as edited.
    EXPECT_TRUE (breaths[0].rangeEdited);
    EXPECT_EQ (breaths[0].detectedRange, juce::Range<double> (5.0, 5.25));
    EXPECT_TRUE (breaths[1].userAdded) << "touching is no counterpart";
    EXPECT_TRUE (breaths[1].edited);
    // The detected breath at 8.0 has no current region over it, which is what reports a removal.
    EXPECT_TRUE (breathsRemoved);

    // Without a detected list nothing is compared.
    const auto plain = buildSpots (current, nullptr, { SpotKind::Breath }, get, &breathsRemoved);
    EXPECT_FALSE (plain[1].userAdded);
    // The flag was true from the call before, so this also shows that it is written when there is
    // no detected list.
    EXPECT_FALSE (breathsRemoved);
}

TEST (ViewModelBuild, lanesCountsTextsAndOrder)
{
    auto regions = laneOf (10.0, {});
    regions.insert (node (bq_sections::gate, 1.0, 1.5));
    regions.insert (node (bq_sections::breath, 2.0, 2.3));
    regions.insert (node (bq_sections::sibilance, 4.0, 4.1));
    auto plosives = laneOf (10.0, {});
    plosives.insert (node (bq_sections::lowend, 2.0000005, 2.05)); // same start as the breath within 1e-6

    ModelSources sources;
    sources.getValue = Parameters()
                           .set (bq_params::rideTargetLoudnessMode, 3)
                           .set (bq_params::rideTargetMaxLufsS, -18.0)
                           .set (bq_params::noiseReverbGain, -59.9)
                           .set (bq_params::listenModeActiveSection, "Breath")
                           .set (getFixKindSwitch (FixKind::noiseRoom), true)
                           .set (getFixKindSwitch (FixKind::level), true)
                           .getter();
    sources.regions = &regions;
    sources.plosiveRegions = &plosives;
    sources.lengthSeconds = 10.0;

    const auto model = buildViewModelFromSources (sources);
    ASSERT_EQ (model.lanes.size(), 6u);
    ASSERT_EQ (model.fixCurves.size(), 8u);
    EXPECT_TRUE (model.rideCurve.empty());
    EXPECT_EQ (model.rideCurveMaxAbs, 0.0f);
    EXPECT_TRUE (model.chunkSpans.empty());

    const auto& spots = lane (model, LaneId::spots);
    // The pop comes from the separate plosive list and is sorted by time in between the breath and
    // the sibilant of the main list.
    ASSERT_EQ (spots.spots.size(), 3u);
    EXPECT_EQ (spots.spots[0].ref.kind, SpotKind::Breath);
    EXPECT_EQ (spots.spots[1].ref.kind, SpotKind::Pop);
    EXPECT_EQ (spots.spots[2].ref.kind, SpotKind::Sibilant);
    EXPECT_EQ (spots.findKind (FixKind::pops)->count, 1);
    EXPECT_FALSE (spots.count.has_value()) << "only pauses and mouth clicks carry a lane count; the kinds carry theirs";
    EXPECT_TRUE (spots.valueText.isEmpty());
    EXPECT_TRUE (spots.heard) << "one of its kinds is heard alone";
    EXPECT_TRUE (spots.findKind (FixKind::breaths)->heard);
    EXPECT_FALSE (lane (model, LaneId::pauses).heard);

    EXPECT_EQ (lane (model, LaneId::pauses).count, 1);
    EXPECT_EQ (lane (model, LaneId::pauses).valueText, "1");
    // The literal is split because a hex escape takes in every hex digit after it: written in one
    // piece, the 18 would become part of the last escape. The bytes are the UTF-8 minus sign, not
    // a hyphen.
    EXPECT_EQ (lane (model, LaneId::level).valueText, juce::String::fromUTF8 ("\xe2\x88\x92" "18.0 LUFS-S"));
    EXPECT_EQ (lane (model, LaneId::noiseRoom).valueText, juce::String::fromUTF8 ("\xe2\x88\x92\xe2\x88\x9e"));
    EXPECT_FALSE (lane (model, LaneId::tone).count.has_value());

    // Matched integrated without a measurement: no text. A gain of 0.04 has no sign.
    sources.getValue = Parameters()
                           .set (bq_params::rideTargetLoudnessMode, 0)
                           .set (bq_params::noiseReverbGain, 0.04)
                           .set (getFixKindSwitch (FixKind::noiseRoom), true)
                           .set (getFixKindSwitch (FixKind::level), true)
                           .getter();
    const auto matched = buildViewModelFromSources (sources);
    EXPECT_EQ (lane (matched, LaneId::level).valueText, "");
    // 0.04 rounds to zero at one decimal, and a plus sign before 0.0 would suggest a change.
    EXPECT_EQ (lane (matched, LaneId::noiseRoom).valueText, "0.0");
    // The same parameters now give a text, since the matched mode shows the measured loudness
    // instead of a set target.
    sources.measuredIntegrated = -23.0f;
    EXPECT_EQ (lane (buildViewModelFromSources (sources), LaneId::level).valueText,
               juce::String::fromUTF8 ("\xe2\x88\x92" "23.0 LUFS-I"));
}

TEST (ViewModelBuild, sibilanceMethodThreeReadsItsOwnAmounts)
{
    auto regions = laneOf (10.0, {});
    auto sibilant = node (bq_sections::sibilance, 4.0, 4.1);
    sibilant->value.analysisGainDb = -6.0f;
    regions.insert (std::move (sibilant));

    ModelSources sources;
    sources.getValue = Parameters().set (bq_params::sibilanceAmount, 0.3).set (bq_params::sibilanceSpectralRatio, 0.2).getter();
    sources.regions = &regions;

    sources.sibilanceMethod = 2;
    // The spot is copied out, because the model built in this statement is gone once it ends.
    const auto older = lane (buildViewModelFromSources (sources), LaneId::spots).spots.at (0);
    sources.sibilanceMethod = 3;
    const auto newest = buildViewModelFromSources (sources);
    const auto spot = lane (newest, LaneId::spots).spots.at (0);
    EXPECT_FALSE (newest.sibilanceSpectral);

    SectionRegion expected (&bq_sections::sibilance);
    expected.analysisGainDb = -6.0f;
    // Method 3 ignores the 0.3 and 0.2 set above and works with 0.5 and 1.0, while method 2 uses
    // the set values. The expected reductions are computed by SectionRegion itself, so the test
    // checks which amounts are passed on and not the formula.
    EXPECT_FLOAT_EQ (spot.spectralDb, expected.getSibilanceReductionDb (SectionRegion::spectralDetector, 0.5f, 1.0f));
    EXPECT_FLOAT_EQ (older.spectralDb, expected.getSibilanceReductionDb (SectionRegion::spectralDetector, 0.3f, 0.2f));
}

TEST (ViewModelBuild, unchangedPartsAreTakenFromThePreviousModel)
{
    auto regions = laneOf (10.0, {});
    regions.insert (node (bq_sections::gate, 1.0, 1.5));
    regions.insert (node (bq_sections::breath, 2.0, 2.3));

    ModelSources sources;
    sources.getValue = Parameters().getter();
    sources.regions = &regions;
    sources.chunks.push_back (chunkWith (0.0, 10.0, 0.0, 0.01, std::vector<float> (1000, 2.0f)));
    const auto first = buildViewModelFromSources (sources);
    EXPECT_EQ (first.rideCurveMaxAbs, 2.0f);

    // A pause-length change: the spots lane is copied, the pauses lane rebuilt with the new value.
    ModelChange lengthChange;
    lengthChange.valuesChanged = true;
    lengthChange.changedObjects = { &bq_params::gateMinimumLength };
    // The two regions split the base lane into five nodes, with the pause at index 1 and the
    // breath at index 3. Both are changed without setting regionsChanged, so a lane shows the
    // change exactly when it was rebuilt. The pause lasts 0.5 s, which is below the new minimum of
    // 1000 ms.
    regions.getNode (1)->value.enabled = false; // seen only by a rebuild
    regions.getNode (3)->value.analysisGainDb = -20.0f;
    sources.getValue = Parameters().set (bq_params::gateMinimumLength, 1000.0).getter();
    const auto second = updateViewModel (sources, &first, lengthChange);
    EXPECT_EQ (lane (second, LaneId::pauses).spots.at (0).state, SpotModel::tooShort);
    EXPECT_EQ (lane (second, LaneId::spots).spots.at (0).suggestedDb, 0.0f) << "copied, not rebuilt";

    // A region change: both lanes rebuilt; without chunks the curves and states are copied.
    ModelChange regionChange;
    regionChange.regionsChanged = true;
    // With no chunks in the sources, the curve and the chunk spans checked below can come from
    // nowhere but the previous model.
    sources.chunks.clear();
    const auto third = updateViewModel (sources, &second, regionChange);
    EXPECT_EQ (lane (third, LaneId::spots).spots.at (0).suggestedDb, -20.0f);
    EXPECT_EQ (third.rideCurveMaxAbs, 2.0f);
    ASSERT_EQ (third.chunkSpans.size(), 1u);
    EXPECT_EQ (third.rideCurve.size(), 1u);
}

TEST (ModelChange, mergesFlagsAndObjectsOnce)
{
    ModelChange a;
    a.regionsChanged = true;
    a.changedObjects = { &bq_params::gateMinimumLength };
    ModelChange b;
    b.valuesChanged = true;
    b.changedObjects = { &bq_params::gateMinimumLength, &bq_params::plosiveAmount };
    a.merge (b);
    EXPECT_TRUE (a.valuesChanged && a.regionsChanged && ! a.contentChanged);
    // The gate parameter is in both lists and is kept once, so two objects remain of three.
    EXPECT_EQ (a.changedObjects.size(), 2u);
    EXPECT_TRUE (a.touches ({ &bq_params::plosiveAmount }));
    EXPECT_FALSE (a.touches ({ &bq_params::sibilanceAmount }));
    // An empty list is touched by a change of everything but not by an empty change, so a part
    // that names no parameters is still rebuilt on a full update.
    EXPECT_FALSE (ModelChange().touches ({}));
    EXPECT_TRUE (ModelChange::everything().touches ({}));
}

TEST (PlaceholderModel, showsEveryLaneOnAndEmpty)
{
    const auto model = buildPlaceholderModel();
    ASSERT_EQ (model.lanes.size(), 6u);
    for (const auto& l : model.lanes)
    {
        SCOPED_TRACE (l.id);
        EXPECT_TRUE (l.enabled);
        EXPECT_FALSE (l.heard);
        EXPECT_EQ (l.valueText, "");
        EXPECT_FALSE (l.count.has_value());
        EXPECT_FALSE (l.edited);
        EXPECT_TRUE (l.spots.empty());
        for (const auto& k : l.kinds)
            EXPECT_TRUE (k.enabled && ! k.heard);
    }
    const auto& spots = lane (model, LaneId::spots);
    ASSERT_EQ (spots.kinds.size(), 3u);
    EXPECT_EQ (spots.kinds[0].kind, FixKind::breaths);
    EXPECT_EQ (spots.kinds[2].kind, FixKind::pops);
    EXPECT_TRUE (model.fixCurves.empty());
    EXPECT_TRUE (model.chunkSpans.empty());

    const auto again = buildPlaceholderModel();
    EXPECT_EQ (again.lanes.size(), model.lanes.size());
    for (size_t i = 0; i < again.lanes.size(); ++i)
        EXPECT_EQ (again.lanes[i].nameKey, model.lanes[i].nameKey);
}

// Adds nothing to the base fixture, which supplies the analysable, the controller and make; it
// gives these tests a suite name of their own.
class GatherSourcesTest : public spot_test::AnalysableFixture
{
};

TEST_F (GatherSourcesTest, chunkCurvesAreOffsetClampedAndTrimmedToTheChunk)
{
    analysable->setParameterValue (bq_params::noiseReverbGain, 10.0, ParameterChangeSource::user);
    const auto chunks = analysable->getChunks();
    ASSERT_EQ (chunks.size(), 1);
    {
        // The cache handle ends with this block, before the gathering below reads the same chunk.
        // The edit arrays are given different lengths on purpose: two gain edits against four ride
        // frames.
        auto cache = chunks[0]->lockAnalysisCache();
        cache->rideCurveDb.insertMultiple (0, 0.0f, 4);
        cache->noiseGainEditsDb = { -80.0f, 5.0f };
        cache->strengthEdits = { -150.0f, 150.0f, 0.0f, 0.0f };
    }

    auto sources = gatherModelSources (*analysable, controller->getAnalysisManager(), true);
    ASSERT_EQ (sources.chunks.size(), 1u);
    const auto& chunk = sources.chunks[0];
    // The gain of 10 is added to each edit and the sum held between -60 and 0: -80 + 10 = -70
    // becomes -60, 5 + 10 = 15 becomes 0, and the two missing edits give 0 + 10, also held at 0.
    EXPECT_EQ (chunk.noiseRoom, (std::vector<float> { -60.0f, 0.0f, 0.0f, 0.0f })) << "short arrays read as 0 before the offset";
    // The strength starts from 100 and is held between 0 and 200: -150 gives -50 and so 0, 150
    // gives 250 and so 200, and edits of 0 leave 100.
    EXPECT_EQ (chunk.tone, (std::vector<float> { 0.0f, 200.0f, 100.0f, 100.0f }));
    EXPECT_DOUBLE_EQ (chunk.step, 479.0 / 48000.0);
    EXPECT_EQ (chunk.status, ChunkStatus::queued) << "the parameter change queued it";
    // Without a manager the queue cannot be asked, so the status follows from the data in the
    // chunk.
    EXPECT_EQ (gatherModelSources (*analysable, nullptr, true).chunks[0].status, ChunkStatus::analysed) << "it has a ride curve";

    // The parameter snapshot does not follow later changes.
    analysable->setParameterValue (bq_params::noiseReverbGain, -20.0, ParameterChangeSource::user);
    // The getter answers from the values at the time of gathering, so a build sees one consistent
    // set even if parameters change meanwhile.
    EXPECT_EQ (static_cast<double> (sources.getValue (bq_params::noiseReverbGain)), 10.0);

    EXPECT_TRUE (gatherModelSources (*analysable, nullptr, false).chunks.empty());

    auto fresh = make ("fresh", 10.0);
    EXPECT_EQ (gatherModelSources (*fresh, nullptr, true).chunks[0].status, ChunkStatus::pending);
    fresh->inferenceFailed = true;
    EXPECT_EQ (gatherModelSources (*fresh, nullptr, true).chunks[0].status, ChunkStatus::failed);
}
