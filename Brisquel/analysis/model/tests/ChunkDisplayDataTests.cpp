/*
 * Covers the data a chunk keeps for drawing: peaks coded as bytes, a pyramid of coarser peaks,
 * energy and level per STFT frame, and the ride and strength curves. The free functions are tested
 * on small hand-made inputs. The chunk tests then call updateGuiDataFromCache and compare
 * snapshots of the cache, where a version of 0 means the data has not been built and a higher one
 * that it was rebuilt. The curve tests skip the analysis and write curves straight into the cache.
 */
#include "PersistenceTestSupport.h"

#include <Brisquel/analysis/model/ChunkDisplayData.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <qv_dsp/stft/LowResStft.h>

using namespace analysis_test;

TEST (PeakBytes, codeLevelsFromMinus100To6Db)
{
    struct Case
    {
        float peak;
        int byte;
    };
    // Byte 0 is kept for silence, invalid input and levels below -100 dB; the 254 steps from byte
    // 1 to byte 255 span the 106 dB up to +6 dB.
    const Case cases[] = {
        { 1.0f, 241 },  // (0 + 100) / 0.41732284 = 239.62 -> 240, plus 1
        { 2.0f, 255 },  // +6.02 dB, clamped
        { 8.0f, 255 },
        { 1e-6f, 0 },   // -120 dB
        { 1e-5f, 1 },   // exactly -100 dB
        { 0.0f, 0 },
        { -1.0f, 0 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (gainToPeakByte (c.peak), c.byte) << c.peak;

    EXPECT_EQ (peakByteToGain (0), 0.0f);
    // Byte 1 encodes exactly -100 dB but reads back as silence. Byte 241 decodes to -100 + 240 *
    // 0.41732284 = 0.16 dB, a gain of about 1.018, hence the tolerance of 0.03 below.
    EXPECT_EQ (peakByteToGain (1), 0.0f);
    EXPECT_NEAR (peakByteToGain (255), 1.995f, 0.01f);
    EXPECT_NEAR (peakByteToGain (241), 1.0f, 0.03f);

    // The last group may be shorter; every channel counts.
    juce::AudioBuffer<float> audio (2, 70);
    audio.clear();
    audio.setSample (1, 5, -1.0f);
    audio.setSample (0, 69, 0.5f);
    // Groups are 32 samples long, so 70 samples give 0-31, 32-63 and a last one of six. The -1.0
    // sits in the second channel and counts by its magnitude.
    EXPECT_EQ (computePeakBytes (audio), (std::vector<uint8_t> { 241, 0, gainToPeakByte (0.5f) }));
    EXPECT_TRUE (computePeakBytes (juce::AudioBuffer<float> (1, 0)).empty());
}

TEST (PeakPyramid, halvesItsBaseAndAnswersSpansFromTheRightLevel)
{
    // Each level holds the larger of two neighbours below it, and an odd last byte is carried up
    // unchanged: 10, 20, 30, 40, 50 gives 20, 40, 50, then 40, 50, then 50. The base is not among
    // the levels, so a single byte gives none.
    const std::vector<uint8_t> five { 10, 20, 30, 40, 50 };
    PeakPyramid small (five);
    ASSERT_EQ (small.getLevels().size(), 3u);
    EXPECT_EQ (small.getLevels()[0], (std::vector<uint8_t> { 20, 40, 50 }));
    EXPECT_EQ (small.getLevels()[1], (std::vector<uint8_t> { 40, 50 }));
    EXPECT_EQ (small.getLevels()[2], (std::vector<uint8_t> { 50 }));
    EXPECT_TRUE (PeakPyramid (std::vector<uint8_t> { 7 }).getLevels().empty());

    // 100 samples on the base: bytes round (b0) up to round (b1).
    EXPECT_EQ (small.getPeakGain (0, { 0.0, 100.0 }), peakByteToGain (30)); // bytes 0..2
    EXPECT_EQ (small.getPeakGain (32, { 32.0, 132.0 }), peakByteToGain (30)); // the origin shifts
    // 40 / 32 = 1.25 rounds to 1 and 140 / 32 = 4.375 rounds to 4, which is left out, so bytes 1
    // to 3 are read.
    EXPECT_EQ (small.getPeakGain (0, { 40.0, 140.0 }), peakByteToGain (40)); // bytes 1..3
    // A span shorter than a byte reads the byte at its middle.
    EXPECT_EQ (small.getPeakGain (0, { 70.0, 80.0 }), peakByteToGain (30));
    // Past the end of the base there is nothing to read, and the answer is silence rather than the
    // last byte.
    EXPECT_EQ (small.getPeakGain (0, { 1000.0, 1100.0 }), 0.0f);

    // A long span reads a coarser level that still has eight bytes in it.
    std::vector<uint8_t> base (1024, 100);
    // Byte 513 lies in the first query, bytes 512 to 575, and just past the second, bytes 0 to
    // 511. The second would return 200 if a coarse entry reached over its end.
    base[513] = 200;
    PeakPyramid big (base);
    EXPECT_EQ (big.getPeakGain (0, { 32.0 * 512, 32.0 * 512 + 32.0 * 64 }), peakByteToGain (200));
    EXPECT_EQ (big.getPeakGain (0, { 0.0, 32.0 * 512 }), peakByteToGain (100));
}

TEST (FrameSummaries, sumEnergiesAndKeepTheLoudestBand)
{
    qv_dsp::LowResStft stft (2, 960, 48000.0f);
    for (int band = 0; band < qv_dsp::LowResStft::numBands; ++band)
    {
        stft.setMagnitude (-200.0f, 0, band);
        stft.setMagnitude (band == 3 ? 0.0f : -200.0f, 1, band);
    }
    const auto energies = computeFrameEnergies (stft);
    const auto levels = computeFrameMaxLevels (stft);
    ASSERT_EQ (energies->size(), 2u);
    // Magnitudes are in dB: at -200 dB a band adds about 1e-20, at 0 dB it adds 1, so band 3 of
    // the second frame decides the sums.
    EXPECT_LT ((*energies)[0], 1e-9);
    EXPECT_NEAR ((*energies)[1], 1.0, 1e-6);
    EXPECT_EQ ((*levels)[0], -100.0f); // never below the floor
    EXPECT_EQ ((*levels)[1], 0.0f);

    // Versions start above 0 because 0 marks data not built yet. The step of exactly one holds as
    // long as nothing else takes a version between the two calls.
    const auto first = nextDisplayDataVersion();
    EXPECT_GT (first, 0u);
    EXPECT_EQ (nextDisplayDataVersion(), first + 1);
}

class ChunkDisplayTest : public PersistenceTest
{
};

TEST_F (ChunkDisplayTest, refreshBuildsDryDataOnceAndCleanedVoiceDataPerFile)
{
    auto analysable = makeAnalysed (dryFile (65.0));
    auto chunk = analysable->getChunks()[1];
    const auto expectedBytes = static_cast<size_t> ((chunk->getNumSamples (true) + 31) / 32);

    // The cleaned voice file of the fixture exists but holds no audio.
    chunk->updateGuiDataFromCache (false);
    // This is a copy, so a later refresh does not alter it, and its versions and vector pointers
    // can be compared with newer ones.
    auto first = chunk->getAnalysisCache();
    ASSERT_NE (first.dryPeaks, nullptr);
    EXPECT_EQ (first.dryPeaks->size(), expectedBytes);
    // 0.25 is -12.04 dB, and (100 - 12.04) / 0.41732284 = 210.77 rounds to 211, plus 1 gives byte
    // 212.
    EXPECT_EQ (*std::max_element (first.dryPeaks->begin(), first.dryPeaks->end()), gainToPeakByte (0.25f));
    ASSERT_NE (first.processedPeaks, nullptr);
    EXPECT_EQ (first.processedPeaks->size(), expectedBytes);
    EXPECT_GT (first.dryDisplayVersion, 0u);
    EXPECT_GT (first.processedDisplayVersion, 0u);
    ASSERT_NE (first.dryFrameEnergies, nullptr);
    ASSERT_NE (first.processedFrameLevels, nullptr);
    EXPECT_EQ (first.dryFrameEnergies->size(), first.processedFrameLevels->size());
    EXPECT_EQ (first.cleanedDisplayVersion, 0u);
    EXPECT_TRUE (logText().contains ("Failed to load cleaned voice cache file even though it exists. Path: "
                                     + first.cleanedVoiceFile.getFullPathName()));

    // Now a real voice file: built once, kept while the file stays, rebuilt when it changes.
    writeAudio (first.cleanedVoiceFile.withFileExtension ("wav"), 48000.0, 3.0, 1, 16);
    chunk->updateGuiDataFromCache (false);
    const auto second = chunk->getAnalysisCache();
    EXPECT_EQ (second.dryPeaks, first.dryPeaks); // the same vector: dry data is built once
    EXPECT_EQ (second.dryDisplayVersion, first.dryDisplayVersion);
    EXPECT_GT (second.processedDisplayVersion, first.processedDisplayVersion);
    EXPECT_GT (second.cleanedDisplayVersion, 0u);
    ASSERT_NE (second.cleanedFrameEnergies, nullptr);

    chunk->updateGuiDataFromCache (false);
    EXPECT_EQ (chunk->getAnalysisCache().cleanedDisplayVersion, second.cleanedDisplayVersion);

    writeAudio (first.cleanedVoiceFile, 48000.0, 4.0, 1, 16);
    chunk->updateGuiDataFromCache (false);
    EXPECT_GT (chunk->getAnalysisCache().cleanedDisplayVersion, second.cleanedDisplayVersion);
}

TEST_F (ChunkDisplayTest, anAnalysableThatBuildsNoDisplayDataLeavesTheChunksWithout)
{
    auto analysable = makeAnalysed (dryFile (65.0));
    analysable->buildsDisplayData = false;
    auto chunk = analysable->getChunks()[1];

    chunk->updateGuiDataFromCache (false);
    const auto off = chunk->getAnalysisCache();
    EXPECT_EQ (off.processedPeaks, nullptr);
    EXPECT_EQ (off.dryPeaks, nullptr);
    EXPECT_EQ (off.processedDisplayVersion, 0u);
    EXPECT_EQ (off.dryDisplayVersion, 0u);

    // A window that opens later turns it back on and gets everything.
    analysable->buildsDisplayData = true;
    chunk->updateGuiDataFromCache (false);
    const auto on = chunk->getAnalysisCache();
    EXPECT_NE (on.processedPeaks, nullptr);
    EXPECT_NE (on.dryPeaks, nullptr);
    EXPECT_GT (on.processedDisplayVersion, 0u);
}

TEST_F (ChunkDisplayTest, spectrumSourceForwardsWhileTheChunkLives)
{
    auto analysable = makeAnalysed (dryFile (10.0));
    auto chunk = analysable->getChunks()[0];
    // The source may not own the chunk, or the weak pointer below would not expire while the
    // source is still alive. Once the chunk is gone, its calls give null.
    auto source = makeSpectrumSource (chunk);

    const auto audio = source->getSpectrumAudio (static_cast<int> (ChunkAudioKind::dry));
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (audio->sampleRate, 48000.0);
    EXPECT_EQ (static_cast<juce::int64> (audio->samples.size()), chunk->getNumSamples (true));
    EXPECT_NE (source->getLowResStft (static_cast<int> (ChunkAudioKind::processed)), nullptr);

    // Background jobs of the analysable may hold it a moment longer.
    std::weak_ptr<AnalysableChunk> weakChunk = chunk;
    analysable = nullptr;
    chunk = nullptr;
    ASSERT_TRUE (waitFor ([&] { return weakChunk.expired(); }));
    EXPECT_EQ (source->getLowResStft (0), nullptr);
    EXPECT_EQ (source->getSpectrumAudio (0), nullptr);
}

namespace
{
using Values = juce::Array<float>;

Values constant (int size, float value)
{
    Values v;
    v.insertMultiple (0, value, size);
    return v;
}
} // namespace

class ChunkDisplayCurveTest : public qv_test::TempHomeTest
{
protected:
    std::shared_ptr<Analysable> make (double seconds)
    {
        auto analysable = Analysable::create ("c", &controller, {}, nullptr, {});
        analysable->setFormat (static_cast<juce::int64> (48000.0 * seconds), 48000.0, 1);
        analysable->createChunks();
        return analysable;
    }

    TestController controller;
};

TEST_F (ChunkDisplayCurveTest, aLoneChunkShowsItsOwnRideWithTheLevellingDifference)
{
    auto analysable = make (10.0);
    auto chunk = analysable->getChunks()[0];
    {
        // The handle is confined to this block, so the lock is given up before the curves are
        // asked for.
        auto cache = chunk->lockAnalysisCache();
        cache->rideCurveDb = { -1.0f, 0.0f, 2.0f };
        cache->rideUserEditsDb = { 0.5f, 0.0f };
        cache->levellingGainDb = 1.5f;
    }
    // No loudness measured: the offset is 0, so the whole 1.5 dB is added, except where the
    // ride is exactly 0.
    EXPECT_EQ (chunk->getAdjacentLevellingOffsets(), (std::array<float, 3> { 0.0f, 0.0f, 0.0f }));
    // -1 + 0.5 + 1.5 = 1; the exact 0 gets no gain; the third value has no edit, which counts as
    // 0, so 2 + 1.5 = 3.5.
    EXPECT_EQ (chunk->getRideDisplayCurve(), (Values { 1.0f, 0.0f, 3.5f }));

    // Kept until it is updated.
    chunk->lockAnalysisCache()->rideCurveDb = { -4.0f };
    EXPECT_EQ (chunk->getRideDisplayCurve().size(), 3);
    chunk->updateRideDisplayCurve();
    EXPECT_EQ (chunk->getRideDisplayCurve(), Values { -2.0f }); // -4 + 0.5 edit + 1.5
}

TEST_F (ChunkDisplayCurveTest, neighboursCrossFadeOverTheOverlaps)
{
    auto analysable = make (65.0);
    const auto chunks = analysable->getChunks();
    ASSERT_EQ (chunks.size(), 3);
    const int size = 600;
    for (int k = 0; k < 3; ++k)
    {
        auto cache = chunks[k]->lockAnalysisCache();
        // The three chunks are flat at -1, -2 and -3 dB, so a value in the curve tells which
        // chunks it was mixed from.
        cache->rideCurveDb = constant (size, -1.0f - static_cast<float> (k));
        cache->rideUserEditsDb = {};
        cache->levellingGainDb = 0.0f;
        cache->headOverlap.setRange ({ 0, 96000 }); // 96000 / 479 = 200 slices
        cache->tailOverlap.setRange ({ 0, 96000 });
    }

    const auto curve = chunks[1]->getRideDisplayCurve();
    ASSERT_EQ (curve.size(), size);
    EXPECT_FLOAT_EQ (curve[0], -1.0f);   // the previous chunk's tail
    EXPECT_FLOAT_EQ (curve[199], -2.0f); // faded into this chunk's own
    // The fade runs over indexes 0 to 199, so index 100 is 100 / 199 of the way from -1 to -2. The
    // second fade covers 400 to 599, which is why 400 still shows this chunk's own value.
    EXPECT_NEAR (curve[100], -1.0f - 100.0f / 199.0f, 1e-5f);
    EXPECT_FLOAT_EQ (curve[300], -2.0f);
    EXPECT_FLOAT_EQ (curve[400], -2.0f);
    EXPECT_FLOAT_EQ (curve[size - 1], -3.0f); // the next chunk's head

    // A neighbour without a ride leaves that side as it is.
    chunks[0]->lockAnalysisCache()->rideCurveDb = {};
    chunks[1]->updateRideDisplayCurve();
    EXPECT_FLOAT_EQ (chunks[1]->getRideDisplayCurve()[0], -2.0f);
}

TEST_F (ChunkDisplayCurveTest, strengthIsTheParameterPlusEditsHeldTo0To100)
{
    auto analysable = make (10.0);
    auto chunk = analysable->getChunks()[0];
    const auto base = static_cast<float> (analysable->getParameterValue (bq_params::mouthNoiseStrength)) * 100.0f;
    {
        auto cache = chunk->lockAnalysisCache();
        cache->mouthNoiseChangeDb = { -1.0f, -1.0f, -1.0f, -1.0f };
        // The result has the length of the mouth noise curve, not of the edits: the fourth value
        // has no edit and is the bare parameter. The two large edits are held at 100 and 0.
        cache->mouthNoiseStrengthEdits = { 500.0f, -500.0f, 5.0f };
    }
    EXPECT_EQ (chunk->getStrengthDisplayCurve(), (Values { 100.0f, 0.0f, juce::jlimit (0.0f, 100.0f, base + 5.0f), base }));

    // Rebuilt on every call.
    chunk->lockAnalysisCache()->mouthNoiseChangeDb = { -1.0f };
    EXPECT_EQ (chunk->getStrengthDisplayCurve().size(), 1);
}
