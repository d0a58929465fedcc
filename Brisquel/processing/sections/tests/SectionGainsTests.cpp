/*
 * Checks how section gains reach the audio: the shape of one gain ramp, where a region's fades lie
 * against its neighbours, and the gains that the gate and breath passes choose. The passes read
 * parameters and regions from a Chunk, write analysisGainDb (the gate also `enabled`) into the
 * regions and change the buffer in place. Signal, parameters and regions therefore have to be set
 * before a pass runs, and both the region and the buffer are examined afterwards.
 */
#include <Brisquel/processing/context/tests/ChunkTestSupport.h>
#include <Brisquel/processing/sections/SectionGains.h>

#include <gtest/gtest.h>

#include <cmath>

using chunk_test::Chunk;

namespace
{
// With every sample at 1.0, a sample read after the ramp is the gain factor applied to it.
juce::AudioBuffer<float> ones (int samples)
{
    juce::AudioBuffer<float> b (2, samples);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), 1.0f, samples);
    return b;
}
} // namespace

TEST (SectionGains, GainRampIsATrapezoid)
{
    // At 1000 Hz a millisecond is one sample: the gain falls over samples 10 to 20, holds to 30
    // and returns by 40. Sample 15 is half way down and gives 0.5 when the plateau is silent.
    struct Case { const char* name; float gainDb; int sample; float expected; };
    const Case cases[] = {
        { "before the ramp", -100.0f, 9, 1.0f },
        { "ramp start", -100.0f, 10, 1.0f },
        { "half way in", -100.0f, 15, 0.5f },
        { "plateau silenced", -100.0f, 25, 0.0f },
        { "half way out", -100.0f, 35, 0.5f },
        { "end", -100.0f, 40, 1.0f },
        { "plateau -6 dB", -6.0206f, 25, 0.5f },
        { "0 dB changes nothing", 0.0f, 25, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto b = ones (50);
        applyGainRamp (b, 1000.0, c.gainDb, 0.010, 0.020, 0.030, 0.040);
        EXPECT_NEAR (b.getSample (0, c.sample), c.expected, 1.0e-4f);
        EXPECT_NEAR (b.getSample (1, c.sample), c.expected, 1.0e-4f);
    }

    auto outside = ones (50);
    applyGainRamp (outside, 1000.0, -100.0f, 0.060, 0.070, 0.080, 0.090);
    applyGainRamp (outside, 1000.0, -100.0f, -1.0, -1.0, 1.0e300, 1.0e300); // absurd times stay in the buffer
    // The second call puts both fades outside the buffer, so all of it is plateau. The exact zero
    // shows that -100 dB mutes; as a plain factor it would leave 0.00001.
    EXPECT_EQ (outside.getSample (0, 49), 0.0f);
}

TEST (SectionGains, FadeRanges)
{
    auto lane = SectionRegionList();
    for (auto [section, s, e] : { std::tuple { &bq_sections::dynamics, 0.0, 1.0 }, { &bq_sections::gate, 1.0, 2.0 },
                                  { &bq_sections::gate, 2.0, 3.0 }, { &bq_sections::breath, 3.0, 4.0 } })
        lane.appendUnchecked (SectionRegionList::makeNode (SectionRegion (section), { s, e }));

    // Each fade lasts 0.1 s. A centred one puts half on either side of the edge, so the edge at
    // 2.0 gives 1.95 to 2.05 for both gates that share it. The voice region starts at 0.0 and
    // therefore has no ramp-in.
    struct Case { const char* name; int node; bool inside; RegionFadeRange expected; };
    const Case cases[] = {
        { "gate after voice fades inside, centred towards the next gate", 1, true, { 1.0, 1.1, 1.95, 2.05 } },
        { "gate between gate and breath is centred on both sides", 2, true, { 1.95, 2.05, 2.95, 3.05 } },
        { "voice outside, no neighbours crossfaded", 0, false, { 0.0, 0.0, 1.0, 1.1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto* node = lane.getNode (c.node);
        const auto r = getRegionFadeRange (node, node->getStart(), node->getEnd(), 0.1, 0.1, true, c.inside);
        EXPECT_NEAR (r.rampInStart, c.expected.rampInStart, 1.0e-12);
        EXPECT_NEAR (r.rampInEnd, c.expected.rampInEnd, 1.0e-12);
        EXPECT_NEAR (r.rampOutStart, c.expected.rampOutStart, 1.0e-12);
        EXPECT_NEAR (r.rampOutEnd, c.expected.rampOutEnd, 1.0e-12);
    }

    // Within the first millisecond of the chunk there is no ramp-in.
    const auto early = getRegionFadeRange (lane.getNode (1), 0.0005, 2.0, 0.1, 0.1, true, true);
    EXPECT_EQ (early.rampInStart, early.rampInEnd);
}

TEST (SectionGains, BlocksOfARange)
{
    std::vector<float> powers (10);
    for (size_t i = 0; i < powers.size(); ++i)
        powers[i] = static_cast<float> (i);
    // Blocks last 10 ms and only whole ones count: 0.015 to 0.045 holds blocks 2 and 3, while 1
    // and 4 are cut. A range too short for a whole block falls back to the block it lies in, and
    // one behind the last block gives nothing.
    EXPECT_EQ (getBlockPowersInRange (powers, { 0.015, 0.045 }, 48000.0), (std::vector<float> { 2.0f, 3.0f }));
    EXPECT_EQ (getBlockPowersInRange (powers, { 0.012, 0.018 }, 48000.0), (std::vector<float> { 1.0f }));
    EXPECT_TRUE (getBlockPowersInRange (powers, { 0.2, 0.3 }, 48000.0).empty());
}

TEST (SectionGains, GateRegionsShorterThanTheMinimumAreLeftOnAndDisabled)
{
    Chunk chunk (2.0);
    chunk.fillSine (0.0, 2.0, 0.5f);
    chunk.set (bq_params::noiseReduction, -40.0);
    chunk.set (bq_params::gateMinimumLength, 250.0);
    // The gates last 0.2 s and 0.3 s, one on each side of the 250 ms minimum.
    chunk.setRegions ({ { &bq_sections::dynamics, 0.0, 0.5 }, { &bq_sections::gate, 0.5, 0.7 },
                        { &bq_sections::dynamics, 0.7, 1.0 }, { &bq_sections::gate, 1.0, 1.3 }, { &bq_sections::dynamics, 1.3, 2.0 } });

    processGateSection (*chunk.context);

    const auto* shortGate = chunk.data.regions.getNode (1);
    const auto* longGate = chunk.data.regions.getNode (3);
    EXPECT_FLOAT_EQ (shortGate->value.analysisGainDb, 0.0f);
    EXPECT_FALSE (shortGate->value.enabled);
    EXPECT_FLOAT_EQ (longGate->value.analysisGainDb, -40.0f);
    EXPECT_TRUE (longGate->value.enabled);

    const auto rms = [&] (double from, double to)
    { return chunk.data.buffer.getRMSLevel (0, static_cast<int> (from * 48000.0), static_cast<int> ((to - from) * 48000.0)); };
    // Both windows stay at least 50 ms away from the region edges, to measure the plateau. A sine
    // of amplitude 0.5 has an RMS of 0.354; -40 dB multiplies it by 0.01 in the long gate only.
    EXPECT_NEAR (rms (0.55, 0.65), 0.5f / std::sqrt (2.0f), 1.0e-3f);
    EXPECT_NEAR (rms (1.1, 1.2), 0.01f * 0.5f / std::sqrt (2.0f), 1.0e-4f);
}

TEST (SectionGains, BreathsSitBelowTheVoiceAndAreRemovedAtTheTop)
{
    // The voice has amplitude 1.0, so a breath of 0.2 is 14 dB below it and needs another 6 dB to
    // reach 20. A breath of 0.001 is already 60 dB below and keeps 0 dB.
    struct Case { const char* name; float belowVoice; float breathAmplitude; juce::String listen; float expectedGainDb; float tolerance; };
    const Case cases[] = {
        { "lowered to 20 dB below the voice", 20.0f, 0.2f, {}, -6.0f, 0.3f },
        { "already quiet enough: never raised", 20.0f, 0.001f, {}, 0.0f, 0.0f },
        { "removed", 49.0f, 0.1f, {}, -100.0f, 0.0f },
        { "a listen mode silences every breath", 20.0f, 0.001f, "Breath", 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Chunk chunk (5.0);
        chunk.fillSine (0.0, 2.0, 1.0f, 1000.0);
        chunk.fillSine (2.0, 2.5, c.breathAmplitude, 1000.0);
        chunk.fillSine (2.5, 5.0, 1.0f, 1000.0);
        chunk.set (bq_params::breathBelowVoice, c.belowVoice);
        chunk.set (bq_params::listenModeActiveSection, c.listen);
        chunk.setRegions ({ { &bq_sections::dynamics, 0.0, 2.0 }, { &bq_sections::breath, 2.0, 2.5 }, { &bq_sections::dynamics, 2.5, 5.0 } });

        processBreathSection (*chunk.context);

        const auto& breath = chunk.data.regions.getNode (1)->value;
        EXPECT_NEAR (breath.analysisGainDb, c.expectedGainDb, c.tolerance);
        // Listen mode silences the samples without showing it in analysisGainDb, which stays at 0
        // dB, so the buffer itself has to be checked.
        if (c.listen.isNotEmpty())
            EXPECT_EQ (chunk.data.buffer.getMagnitude (0, static_cast<int> (2.1 * 48000.0), 4800), 0.0f);
    }
}

TEST (SectionGains, BreathVoiceLevelFallsBack)
{
    Chunk chunk (1.0);
    chunk.setRegions ({ { &bq_sections::breath, 0.0, 1.0 } });
    // The breath fills the chunk, so no block belongs to voice, and the -10 dB of the blocks must
    // not be taken for the voice level. The integrated loudness stands in; without one, or at -70,
    // the result is -20.
    EXPECT_FLOAT_EQ (getBreathVoiceLevelDb (*chunk.context, std::vector<float> (100, -10.0f)), -20.0f);

    chunk.data.lufsInfo = qv_dsp::LufsInfo();
    chunk.data.lufsInfo->integratedLoudness = -31.0f;
    EXPECT_FLOAT_EQ (getBreathVoiceLevelDb (*chunk.context, std::vector<float> (100, -10.0f)), -31.0f);
    chunk.data.lufsInfo->integratedLoudness = -70.0f;
    EXPECT_FLOAT_EQ (getBreathVoiceLevelDb (*chunk.context, std::vector<float> (100, -10.0f)), -20.0f);
}
