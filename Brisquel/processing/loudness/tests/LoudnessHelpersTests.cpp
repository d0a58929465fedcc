/*
 * Checks the measuring tools against values worked out by hand and, for the K-weighted blocks,
 * against the loudness meter of the DSP library. Block, percentile and frame tests use plain
 * buffers and lists. The slice and dry-file tests need a Chunk, which supplies the context,
 * regions and error list.
 */
#include <Brisquel/processing/context/tests/ChunkTestSupport.h>
#include <Brisquel/processing/loudness/LoudnessHelpers.h>

#include <qv_dsp/loudness/LoudnessMeter.h>
#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using chunk_test::Chunk;

namespace
{
// The block points into the buffer without copying it. A temporary buffer may be passed as long as
// the block is used within the same expression, as the tests do.
juce::dsp::AudioBlock<const float> blockOf (const juce::AudioBuffer<float>& b) { return juce::dsp::AudioBlock<const float> (b); }

// Every channel gets the same wave, starting at phase 0, so averaging the channels must not change
// a level.
juce::AudioBuffer<float> sine (double rate, int samples, int channels, float amplitude, double hz)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * hz * i / rate)));
    return b;
}
} // namespace

TEST (LoudnessHelpers, BlockSizesAndCounts)
{
    EXPECT_EQ (getLoudnessBlockSize (44100.0), 441);
    EXPECT_EQ (getLoudnessBlockSize (48000.0), 480);
    EXPECT_EQ (getLoudnessBlockSize (50.0), 1);   // round (0.5) to even is 0, raised to 1
    EXPECT_EQ (getLoudnessBlockSize (0.0), 1);

    // The last block averages the 118 samples that remain.
    juce::AudioBuffer<float> b (1, 1000);
    // A new juce buffer has undefined contents, so it is cleared before the single sample is set.
    b.clear();
    // The impulse is the very last sample. Blocks 0 and 1 stay silent, and the last one holds
    // 1/118, about -21 dB before weighting.
    b.setSample (0, 999, 1.0f);
    const auto powers = computeKWeightedBlockPowers (blockOf (b), 44100.0);
    ASSERT_EQ (powers.size(), 3u);
    EXPECT_FLOAT_EQ (powers[0], -200.0f);
    EXPECT_GT (powers[2], -30.0f);

    EXPECT_TRUE (computeKWeightedBlockPowers (blockOf (juce::AudioBuffer<float> (1, 0)), 48000.0).empty());
    EXPECT_TRUE (computeKWeightedBlockPowers (blockOf (b), 0.0).empty());
}

TEST (LoudnessHelpers, FullScaleSineBlocksAndChannelsAreAveraged)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        const auto powers = computeKWeightedBlockPowers (blockOf (sine (48000.0, 48000, channels, 1.0f, 997.0)), 48000.0);
        ASSERT_EQ (powers.size(), 100u);
        // The first 100 ms are passed over while the filter settles. After that a full-scale sine
        // has -3.01 dB, and the weighting adds about 0.69 dB near 1 kHz, hence -2.32.
        for (size_t k = 10; k < powers.size(); ++k)
            EXPECT_NEAR (powers[k], -2.32f, 0.1f) << k;
    }
}

// The blocks use the same weighting as the meter of the DSP library: on steady signals the
// mean block power and the gated estimate meet its integrated loudness (plus the -0.691 dB
// offset the blocks leave out).
TEST (LoudnessHelpers, BlockPowersAgreeWithTheLoudnessMeter)
{
    // The tolerance applies to the gated estimate alone; the mean power must agree within 0.05 dB
    // in every case.
    struct Case { const char* name; double rate; juce::AudioBuffer<float> audio; float tolerance; };
    const Case cases[] = {
        { "sine 48k", 48000.0, sine (48000.0, 48000 * 5, 1, 0.3f, 997.0), 0.05f },
        { "low sine 44.1k", 44100.0, sine (44100.0, 44100 * 5, 1, 0.5f, 200.0), 0.05f },
        { "noise 48k", 48000.0, qv_test::audio::noise (48000.0, 5.0, 0.1f, 1), 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qv_dsp::LoudnessMeter meter;
        // One channel, because the meter adds the channels up while the blocks average them; with
        // two equal channels the results would be 3 dB apart.
        meter.prepare (c.rate, 1, c.audio.getNumSamples(), 10);
        meter.processBlock (c.audio);
        const auto integrated = meter.getIntegratedLoudness();

        const auto powers = computeKWeightedBlockPowers (blockOf (c.audio), c.rate);
        // The dB values go back to power before averaging, as a mean of dB values would come out
        // lower whenever the blocks differ.
        double mean = 0.0;
        for (auto p : powers)
            mean += std::pow (10.0, p / 10.0);
        mean /= static_cast<double> (powers.size());
        EXPECT_NEAR (10.0 * std::log10 (mean) - 0.691, integrated, 0.05);

        // This estimate is a 90th percentile, not a mean. On a sine the blocks are nearly equal
        // and the two agree; on noise the blocks scatter and the percentile lies higher, so that
        // case has the wider tolerance.
        const auto gated = computeGatedLoudness (powers);
        ASSERT_TRUE (gated.has_value());
        EXPECT_NEAR (*gated - 0.691f, integrated, c.tolerance);
    }
}

TEST (LoudnessHelpers, GatedLoudnessNeedsTwoSecondsOfBlocks)
{
    // 199 blocks are 1.99 s. The 50 quiet ones would bring the total to 2.49 s if they counted, so
    // a missing value shows that the gate removed them; one more block at -20 makes 2.00 s.
    std::vector<float> blocks (199, -20.0f);
    blocks.insert (blocks.end(), 50, -75.0f); // under the absolute gate
    EXPECT_FALSE (computeGatedLoudness (blocks).has_value());
    blocks.push_back (-20.0f);
    ASSERT_TRUE (computeGatedLoudness (blocks).has_value());
    EXPECT_FLOAT_EQ (*computeGatedLoudness (blocks), -20.0f);

    // The relative gate drops what lies more than 30 dB under the 95th percentile.
    std::vector<float> mixed (300, -10.0f);
    // The 95th percentile is -10, which puts the gate at -40, and the blocks at -45 fall below it.
    mixed.insert (mixed.end(), 100, -45.0f);
    EXPECT_FLOAT_EQ (*computeGatedLoudness (mixed), -10.0f);
}

TEST (LoudnessHelpers, Percentiles)
{
    // The position is 0.9 x 3 = 2.7, between the sorted values 3 and 4, giving 3.7.
    EXPECT_FLOAT_EQ (getPercentile ({ 4.0f, 1.0f, 3.0f, 2.0f }, 90.0f), 3.7f);
    EXPECT_FLOAT_EQ (getPercentile90 ({ 4.0f, 1.0f, 3.0f, 2.0f }), 3.7f);
    EXPECT_FLOAT_EQ (getPercentile ({ 4.0f, 1.0f }, 150.0f), 4.0f);
    EXPECT_FLOAT_EQ (getPercentile ({ 4.0f, 1.0f }, -5.0f), 1.0f);
    EXPECT_FLOAT_EQ (getPercentile ({}, 50.0f), -200.0f);
    EXPECT_FLOAT_EQ (getPercentile95 ({ 0.0f, 10.0f }), 9.5f);
    EXPECT_TRUE (std::isinf (getPercentile95 ({})));
}

TEST (LoudnessHelpers, FrameLevels)
{
    // Only the number of frames is checked, so the buffer's contents do not matter.
    EXPECT_EQ (getFrameLevelsDb (juce::AudioBuffer<float> (2, 1000), 44100.0).size(), 1u);
    EXPECT_TRUE (getFrameLevelsDb (juce::AudioBuffer<float> (0, 1000), 44100.0).empty());

    juce::AudioBuffer<float> dc (2, 960 * 3);
    dc.clear();
    for (int i = 0; i < 960; ++i)
        dc.setSample (0, i, 1.0f); // one channel of two: mean square 0.5
    const auto levels = getFrameLevelsDb (dc, 48000.0);
    ASSERT_EQ (levels.size(), 3u);
    EXPECT_NEAR (levels[0], -3.0103f, 1.0e-3f);
    // A silent frame leaves only the added 1e-12, which is -120 dB.
    EXPECT_NEAR (levels[1], -120.0f, 1.0e-3f);
}

TEST (LoudnessHelpers, SlicesOutsideTheSectionTakeTheFallback)
{
    // The chunk starts at 5 s, so the regions below are given in file time while the slices count
    // from the chunk's start.
    Chunk chunk (1.0, 48000.0, 1, 5.0);
    chunk.fillSine (0.0, 1.0, 0.5f);
    chunk.setRegions ({ { &bq_sections::dynamics, 5.0, 5.5 }, { &bq_sections::gate, 5.5, 6.0 } });
    juce::dsp::AudioBlock<float> block (chunk.data.buffer);

    // No region belongs to this section, so all ten slices of 0.1 s take the fallback, although
    // the buffer holds a loud sine.
    const auto none = getLoudnessSlicesDb (*chunk.context, block, 4800, &bq_sections::breath, qv_dsp::LoudnessType::rms, -40.0f);
    ASSERT_EQ (none.size(), 10);
    for (auto v : none)
        EXPECT_FLOAT_EQ (v, -40.0f);

    // Dynamics covers the first half second: slice 0 is measured, about -9.03 dB for a sine of
    // amplitude 0.5, and slice 9 starts outside.
    const auto some = getLoudnessSlicesDb (*chunk.context, block, 4800, &bq_sections::dynamics, qv_dsp::LoudnessType::rms, -150.0f);
    EXPECT_NEAR (some[0], 20.0f * std::log10 (0.5f / std::sqrt (2.0f)), 0.05f);
    EXPECT_FLOAT_EQ (some[9], -100.0f); // a fallback at or under -100 dB is silence, floored
}

// Gives the test a home folder of its own for the WAV files.
class LufsInfoUpdate : public qv_test::TempHomeTest {};

TEST_F (LufsInfoUpdate, MeasuresTheDryFileOnceAndReportsWhatFails)
{
    Chunk chunk (1.0);
    chunk.data.dryFile = home().getChildFile ("missing.wav");
    updateLufsInfo (*chunk.context);
    EXPECT_FALSE (chunk.data.lufsInfo.has_value());
    EXPECT_EQ (chunk.errors, juce::StringArray ("Failed to load dry audio file for LUFS computation: " + chunk.data.dryFile.getFullPathName()));

    // Cleared because the next check compares the complete list of errors.
    chunk.errors.clear();
    chunk.data.dryFile = home().getChildFile ("dry.wav");
    qv_test::audio::writeWav (chunk.data.dryFile, sine (48000.0, 48000 * 4, 1, 0.1f, 997.0), 48000.0, 24);
    chunk.stop = true; // a stop request ends the measure without figures
    updateLufsInfo (*chunk.context);
    EXPECT_FALSE (chunk.data.lufsInfo.has_value());
    EXPECT_EQ (chunk.errors, juce::StringArray ("Could not compute LUFS data during algorithmic processing"));

    // The same snapshot can be tried again, since the stopped attempt stored nothing.
    chunk.stop = false;
    updateLufsInfo (*chunk.context);
    ASSERT_TRUE (chunk.data.lufsInfo.has_value());
    // Amplitude 0.1 is -20 dB, the sine's RMS takes off 3.01, and the meter's offset and the
    // weighting near 1 kHz almost cancel, leaving about -23 LUFS.
    EXPECT_NEAR (chunk.data.lufsInfo->integratedLoudness, 20.0f * std::log10 (0.1f) - 3.01f - 0.691f + 0.69f, 0.2f);

    chunk.data.dryFile.deleteFile(); // already measured: the file is not read again
    updateLufsInfo (*chunk.context);
    EXPECT_TRUE (chunk.data.lufsInfo.has_value());
}
