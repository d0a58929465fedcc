/*
 * Checks the sibilance chain on small hand-made analysis records: regions from frame masks, the
 * level method's numbers, curve painting, curve application and the rebuild inside a chunk. The
 * helpers build a record without cuts, wrap it as a detection and list the sibilant ranges of a
 * result; each test then marks a few frames and compares times or gains that can be worked out by
 * hand.
 */
#include <Brisquel/processing/context/tests/ChunkTestSupport.h>
#include <Brisquel/processing/sibilance/SibilanceDetection.h>
#include <Brisquel/processing/sibilance/SibilanceReduction.h>
#include <Brisquel/processing/sibilance/SibilanceRegionRebuild.h>

#include <gtest/gtest.h>

using chunk_test::Chunk;

namespace
{
/** Frames of 10 ms (rate 1000, frame 20, overlap 10), nothing sibilant, no cut. */
qv_dsp::SibilanceAnalysis frames (int count)
{
    // The hop follows from these fields: (20 - 10) / 1000 = 0.01 s, so frame k stands at k * 10
    // ms. Tests that change the rate or overlap change the hop with it.
    qv_dsp::SibilanceAnalysis a;
    a.sampleRate = 1000.0;
    a.frameSize = 20;
    a.overlap = 10;
    a.fftSize = 32;
    for (int k = 0; k < count; ++k)
    {
        a.frequencyHz.push_back (7000.0f);
        // Rises by 1 Hz per frame, unlike the constant frequencyHz, so a value taken from here can
        // be told apart.
        a.peakFrequencyHz.push_back (6000.0f + static_cast<float> (k));
        a.q.push_back (2.0f);
        a.gainDb.push_back (0.0f);
        a.isSibilant.push_back (false);
        a.excessDb.push_back (-40.0f);
        a.referenceDb.push_back (-20.0f);
        a.bandDb.push_back (-40.0f);
        a.overallDb.push_back (-20.0f);
        a.timesSeconds.push_back (k * 0.01);
    }
    return a;
}

// One record serves as both primary and secondary, so the frames that place a region also set its
// depth.
SibilanceDetection detectionOf (const qv_dsp::SibilanceAnalysis& a)
{
    SibilanceDetection d;
    d.primary = a;
    d.secondary = a;
    d.valid = true;
    return d;
}

std::vector<juce::Range<double>> sibilants (const SectionRegionList& list)
{
    std::vector<juce::Range<double>> out;
    list.forEachNode ([&] (const SectionRegionList::Node& n) { if (n.value.isSibilance()) out.push_back (n.range); });
    return out;
}
} // namespace

TEST (SibilanceRegions, FromFrameMasks)
{
    auto quiet = detectionOf (frames (50));
    // A length of 0 still gives a lane of 0.01 s holding a single region.
    const auto empty = sibilanceRegionsFromFrameMasks (quiet, 0.0, 1);
    ASSERT_EQ (empty.size(), 1);
    EXPECT_DOUBLE_EQ (empty.getFirst()->getEnd(), 0.01);

    auto level = frames (50);
    for (int k = 10; k < 15; ++k)
        level.isSibilant[static_cast<size_t> (k)] = true;
    const auto levelRegions = sibilants (sibilanceRegionsFromFrameMasks (detectionOf (level), 0.5, 3));
    ASSERT_EQ (levelRegions.size(), 1u);
    // Region borders lie half a hop before the first frame and half a hop after the last: frames
    // 10 to 14 give 0.100 - 0.005 and 0.140 + 0.005.
    EXPECT_NEAR (levelRegions[0].getStart(), 0.095, 1.0e-9);
    EXPECT_NEAR (levelRegions[0].getEnd(), 0.145, 1.0e-9);

    // Spectral: a run reduced by at most 0.5 dB gives nothing; two runs joined by reduced
    // frames become one region.
    auto shallow = level;
    // Exactly -0.5 dB is the boundary case, and it does not count as reduced.
    for (int k = 10; k < 15; ++k)
        shallow.gainDb[static_cast<size_t> (k)] = -0.5f;
    EXPECT_TRUE (sibilants (sibilanceRegionsFromFrameMasks (detectionOf (shallow), 0.5, 1)).empty());

    auto joined = frames (50);
    for (int k = 10; k < 30; ++k)
        joined.gainDb[static_cast<size_t> (k)] = -3.0f;
    // Only four frames are sibilant, but the reduced frames 10 to 29 around and between them carry
    // the region out to 0.095 and 0.295 s.
    for (int k : { 11, 12, 25, 26 })
        joined.isSibilant[static_cast<size_t> (k)] = true;
    const auto spectral = sibilanceRegionsFromFrameMasks (detectionOf (joined), 0.5, 1);
    const auto ranges = sibilants (spectral);
    ASSERT_EQ (ranges.size(), 1u);
    EXPECT_NEAR (ranges[0].getStart(), 0.095, 1.0e-9);
    EXPECT_NEAR (ranges[0].getEnd(), 0.295, 1.0e-9);

    // A freshly detected sibilant carries the strength 1 with no user gain: it is one of the
    // current method, which no restore rebuilds.
    const auto* node = spectral.find (0.2);
    ASSERT_NE (node, nullptr);
    EXPECT_FALSE (node->value.isUneditedDetectedSibilance());
    EXPECT_TRUE (node->value.hasDataProperty ("SibilanceStrength"));
    EXPECT_FLOAT_EQ (node->value.getSibilanceStrength(), 1.0f);
    EXPECT_FLOAT_EQ (node->value.analysisGainDb, -3.0f);
    EXPECT_FLOAT_EQ (node->value.userGainDb, 0.0f);
}

TEST (SibilanceRegions, LevelReductionAndThreshold)
{
    EXPECT_FLOAT_EQ (getSibilanceLevelThresholdDb (0.0f), -9.0f);
    EXPECT_FLOAT_EQ (getSibilanceLevelThresholdDb (1.0f), -33.0f);
    // At sensitivity 0.5 the threshold is -21 dB. A level of -11 is 10 dB over it and is cut by
    // 10; -1 is 20 over but stops at the -15 dB bound; -25 is below it and gets no cut. A negative
    // amount gives none either.
    EXPECT_FLOAT_EQ (getSibilanceLevelReductionDb (-11.0f, 0.5f, 1.0f), -10.0f);
    EXPECT_FLOAT_EQ (getSibilanceLevelReductionDb (-1.0f, 0.5f, 1.0f), -15.0f);
    EXPECT_FLOAT_EQ (getSibilanceLevelReductionDb (-25.0f, 0.5f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ (getSibilanceLevelReductionDb (-11.0f, 0.5f, -1.0f), 0.0f);
    // 0.001 is -60 dB, under the limit of 10^-2.5; method 3 has no such limit.
    EXPECT_TRUE (isTooQuietForSpectralSibilance (0.001f, 2));
    EXPECT_FALSE (isTooQuietForSpectralSibilance (0.001f, 3));
}

TEST (SibilanceRegions, UserAddedShallowRegionIsCutBySixDecibels)
{
    auto a = frames (30);
    // A cut of 1 dB is shallow, so the user's region receives the fixed -6 dB, the same depth as
    // the peak of the arch painted by buildSibilanceReduction.
    for (int k = 10; k < 20; ++k)
        a.gainDb[static_cast<size_t> (k)] = -1.0f;
    SectionRegion region (&bq_sections::sibilance);
    region.setDataProperty ("SibilanceUserAdded", true);
    applySibilanceDetection (region, detectionOf (a), { 0.1, 0.2 }, 2);
    EXPECT_FLOAT_EQ (region.analysisGainDb, -6.0f);
    EXPECT_TRUE (region.enabled);
    EXPECT_GT (static_cast<double> (region.getDataProperty ("SibilanceFrequencyHz", 0.0)), 6000.0);
}

TEST (SibilanceDetectionRun, LowRatesDetectNothingSpectrally)
{
    juce::AudioBuffer<float> noise (1, 8000);
    // The fixed seed gives the same noise on every run.
    juce::Random random (3);
    for (int i = 0; i < noise.getNumSamples(); ++i)
        noise.setSample (0, i, random.nextFloat() * 0.2f - 0.1f);
    EXPECT_FALSE (detectSibilance (noise, 8000.0, 2, 0.5f, 0.5f).valid);
    // An empty buffer is not valid either, even at a usual rate.
    EXPECT_FALSE (detectSibilance (juce::AudioBuffer<float> (1, 0), 48000.0, 1, 0.5f, 0.5f).valid);
}

TEST (SibilanceReductionCurves, Painting)
{
    auto a = frames (40);
    for (int k = 10; k < 20; ++k)
        a.gainDb[static_cast<size_t> (k)] = -10.0f;

    SibilanceReductionRegion ignored;
    ignored.start = 0.1;
    ignored.end = 0.2;
    ignored.reductionDb = 0.0f;
    // A weight of 0 skips the region, and the analysed -10 dB must not show through in the result.
    const auto untouched = buildSibilanceReduction (a, { ignored }, 24.0f);
    for (auto v : untouched.gainDb)
        EXPECT_EQ (v, 0.0f);

    SibilanceReductionRegion level = ignored;
    level.levelMethod = true;
    level.reductionDb = 1.0f;
    level.analysisGainDb = -20.0f;
    const auto painted = buildSibilanceReduction (a, { level }, 12.0f);
    // -20 dB times 1 is held at the limit of 12.
    EXPECT_FLOAT_EQ (painted.gainDb[15], -12.0f);
    EXPECT_EQ (painted.gainDb[5], 0.0f);
    // Frame 9 stands at 0.09 s, where the 10 ms ramp begins, so it is still 0.
    EXPECT_EQ (painted.gainDb[9], 0.0f);

    // With 5 ms frames the ramp over the 10 ms before the start shows: half way at 5 ms.
    auto fine = frames (80);
    // An overlap of 15 leaves a hop of 5 samples, or 5 ms, which puts frame 19 at 0.095 s, in the
    // middle of the ramp.
    fine.overlap = 15;
    const auto ramped = buildSibilanceReduction (fine, { level }, 12.0f);
    EXPECT_NEAR (ramped.gainDb[19], -6.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (ramped.gainDb[25], -12.0f);

    SibilanceReductionRegion spectral = ignored;
    spectral.reductionDb = 2.0f;
    // -10 dB times the weight 2 gives -20. Frames 9 and 20 are clear and no edge is flagged, so no
    // fade applies.
    const auto deep = buildSibilanceReduction (a, { spectral }, 24.0f);
    EXPECT_FLOAT_EQ (deep.gainDb[15], -20.0f);
    // Both regions paint -20 dB at this frame; adding them would have run into the -24 dB limit.
    EXPECT_FLOAT_EQ (buildSibilanceReduction (a, { spectral, level }, 24.0f).gainDb[15], -20.0f); // the deeper value stays
}

TEST (SibilanceReductionCurves, ApplyingTheCurves)
{
    auto curve = frames (100);
    // -6.0206 dB is a factor of 0.5, which turns 0.5 into 0.25 below.
    for (auto& v : curve.gainDb)
        v = -6.0206f;

    juce::AudioBuffer<float> audio (1, 1000);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, 0.5f);
    auto lowRate = audio;
    applySibilanceReduction (lowRate, 8000.0, curve, curve, false); // spectral at 8 kHz: nothing
    EXPECT_EQ (lowRate.getSample (0, 500), 0.5f);

    // Keeps the 10 ms hop at the new rate: (160 - 80) / 8000. Sample 500 then falls at 62.5 ms,
    // between frames 6 and 7.
    curve.sampleRate = 8000.0;
    curve.frameSize = 160;
    curve.overlap = 80;
    // The empty spectral record holds no cut, so the filter stage is skipped and only the gain
    // acts.
    applySibilanceReduction (audio, 8000.0, frames (0), curve, true); // the level curve is a plain gain
    EXPECT_NEAR (audio.getSample (0, 500), 0.25f, 1.0e-4f);
}

TEST (SibilanceRebuild, UserSibilantsStayAndNewOnesGoOverVoiceOnly)
{
    Chunk chunk (1.0, 1000.0, 1, 10.0);
    // A sine of amplitude 0.5 has a mean absolute level of about 0.32, far above the quiet limit,
    // so no new sibilant is dropped for its level.
    chunk.fillSine (0.0, 1.0, 0.5f, 100.0);
    chunk.set (bq_params::sibilanceSensitivity, 0.5);
    SectionRegion userSibilant (&bq_sections::sibilance);
    userSibilant.setDataProperty ("SibilanceUserAdded", true);
    // The regions are appended in time order and without gaps. The one at 10.2 carries no user or
    // strength data, so it counts as an old detection that may be replaced.
    chunk.data.regions.appendUnchecked (SectionRegionList::makeNode (SectionRegion (&bq_sections::dynamics), { 0.0, 10.2 }));
    chunk.data.regions.appendUnchecked (SectionRegionList::makeNode (SectionRegion (&bq_sections::sibilance), { 10.2, 10.3 }));
    chunk.data.regions.appendUnchecked (SectionRegionList::makeNode (SectionRegion (&bq_sections::dynamics), { 10.3, 10.5 }));
    chunk.data.regions.appendUnchecked (SectionRegionList::makeNode (userSibilant, { 10.5, 10.6 }));
    chunk.data.regions.appendUnchecked (SectionRegionList::makeNode (SectionRegion (&bq_sections::dynamics), { 10.6, 20.0 }));

    // The new detection: frames 55..79 (0.545 s .. 0.795 s), over the user's sibilant and voice.
    auto a = frames (100);
    for (int k = 55; k < 80; ++k)
    {
        a.isSibilant[static_cast<size_t> (k)] = true;
        a.gainDb[static_cast<size_t> (k)] = -6.0f;
    }
    rebuildSibilanceRegions (*chunk.context, detectionOf (a));

    const auto ranges = sibilants (chunk.data.regions);
    ASSERT_EQ (ranges.size(), 2u);
    EXPECT_NEAR (ranges[0].getStart(), 10.5, 1.0e-9); // the user's, as it was
    EXPECT_NEAR (ranges[0].getEnd(), 10.6, 1.0e-9);
    EXPECT_TRUE (chunk.data.regions.find (10.55)->value.isSibilanceUserAdded());
    // The chunk starts at 10 s, so the detection covers 10.545 to 10.795. The part up to 10.6
    // belongs to the user's sibilant, which leaves 0.195 s, more than the 40 ms minimum.
    EXPECT_NEAR (ranges[1].getStart(), 10.6, 1.0e-9); // the new one, only over voice
    EXPECT_NEAR (ranges[1].getEnd(), 10.795, 1.0e-9);
    EXPECT_EQ (chunk.data.regions.find (10.25)->value.getName(), "Dynamics"); // the old detection is voice again
}
