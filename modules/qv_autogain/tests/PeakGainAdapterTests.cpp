/*
 * Checks the adapter's target gain, ramp and output with stereo blocks of one constant level.
 * Because the attack is immediate, cleared envelopes equal those levels from the first sample, and
 * the expected gains follow from simple ratios. Each test prepares an adapter, feeds it reference
 * and target pairs, and then reads the gain or the samples.
 */
#include <qv_autogain/qv_autogain.h>

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
// A tenth of a second: longer than the 50 ms ramp of the cap (2400 samples), shorter than the
// default two-second ramp (96000).
constexpr int blockSize = 4800;

struct Blocks
{
    juce::AudioBuffer<float> reference { 2, blockSize }, target { 2, blockSize };

    Blocks (float referenceLevel, float targetLevel)
    {
        for (int c = 0; c < 2; ++c)
        {
            juce::FloatVectorOperations::fill (reference.getWritePointer (c), referenceLevel, blockSize);
            juce::FloatVectorOperations::fill (target.getWritePointer (c), targetLevel, blockSize);
        }
    }
};

qv_autogain::PeakGainAdapter preparedAdapter()
{
    qv_autogain::PeakGainAdapter adapter;
    adapter.prepare ({ rate, (juce::uint32) blockSize, 2 });
    return adapter;
}

void feed (qv_autogain::PeakGainAdapter& adapter, Blocks& blocks, bool skipApply = false)
{
    adapter.setReference (juce::dsp::AudioBlock<float> (blocks.reference));
    adapter.process (juce::dsp::AudioBlock<float> (blocks.target), skipApply);
}

/** A first block of equal levels: until a ramp length is set, a new target is taken at once.
    The envelopes are cleared afterwards so that the next block is measured on its own. */
void prime (qv_autogain::PeakGainAdapter& adapter, float level)
{
    // Equal levels measure 0 dB, so the gain stays at 1; a level up to 1 also avoids the cap.
    Blocks equal (level, level);
    feed (adapter, equal, true);
    adapter.reset();
}
} // namespace

TEST (PeakGainAdapter, gainFollowsTheReferenceAndIsCappedByItsPeak)
{
    struct Case
    {
        const char* name;
        float referenceLevel, targetLevel;
        float expectedTarget;
        int samplesToReach;
    };

    const Case cases[] = {
        // +6 dB: e = 2, f = 2 * 0.25 < 1, a normal two-second ramp.
        { "quieter target", 0.25f, 0.125f, 2.0f, (int) (2.0 * rate) },
        // +12 dB with a reference peak of 0.5: capped at 1 / 0.5 = 2, reached within 50 ms.
        { "capped by the peak", 0.5f, 0.5f / 3.9810717f, 2.0f, (int) std::lround (0.05 * rate) },
        { "equal levels", 0.3f, 0.3f, 1.0f, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto adapter = preparedAdapter();
        prime (adapter, c.referenceLevel);
        Blocks blocks (c.referenceLevel, c.targetLevel);
        feed (adapter, blocks, true);

        EXPECT_NEAR (adapter.getTargetGain(), c.expectedTarget, 1e-3f);
        EXPECT_NEAR (adapter.getPeak(), c.referenceLevel, 1e-6f);

        // The block was not touched; the ramp moved on by the block's length.
        EXPECT_EQ (blocks.target.getSample (0, 100), c.targetLevel);
        // For the quieter target the ramp is still running: 1 + (2 - 1) * 4800 / 96000 = 1.05. The
        // capped ramp ends after 2400 samples, so the gain already stands at 2.
        const float expectedNow = c.samplesToReach <= blockSize ? c.expectedTarget
                                                                : 1.0f + (c.expectedTarget - 1.0f) * blockSize / (float) c.samplesToReach;
        EXPECT_NEAR (adapter.getCurrentGain(), expectedNow, 1e-3f);
    }
}

TEST (PeakGainAdapter, rampIsAppliedSampleBySampleThenAsOneGain)
{
    auto adapter = preparedAdapter();
    adapter.setRampTime (0.05); // 2400 samples, inside one block
    prime (adapter, 0.25f);
    Blocks blocks (0.25f, 0.125f);
    feed (adapter, blocks);

    // The ramp steps before it returns a value, so sample 0 already has 1/2400 of the rise and
    // sample 1199 has half of it.
    EXPECT_NEAR (blocks.target.getSample (0, 0), 0.125f * (1.0f + 1.0f / 2400.0f), 1e-5f);
    EXPECT_NEAR (blocks.target.getSample (1, 1199), 0.125f * 1.5f, 1e-4f);
    EXPECT_NEAR (blocks.target.getSample (0, blockSize - 1), 0.25f, 1e-5f);
    EXPECT_NEAR (adapter.getCurrentGain(), 2.0f, 1e-4f);
}

TEST (PeakGainAdapter, silentReferenceKeepsTheTarget)
{
    auto adapter = preparedAdapter();
    adapter.setRampTime (0.0);
    Blocks loud (0.25f, 0.125f);
    feed (adapter, loud);
    ASSERT_NEAR (adapter.getCurrentGain(), 2.0f, 1e-3f);

    // A level of 1e-6 is -120 dB, below the threshold of -90 dB, so every sample counts as the
    // target of 2.
    Blocks silent (1.0e-6f, 0.125f);
    feed (adapter, silent);
    EXPECT_NEAR (adapter.getTargetGain(), 2.0f, 1e-3f);
    EXPECT_NEAR (silent.target.getSample (0, 10), 0.25f, 1e-3f);
}

TEST (PeakGainAdapter, anEmptyBlockDoesNotMuteTheAudioThatFollows)
{
    auto adapter = preparedAdapter();
    adapter.setRampTime (0.0);
    Blocks blocks (0.3f, 0.3f);
    feed (adapter, blocks);
    ASSERT_NEAR (adapter.getCurrentGain(), 1.0f, 1e-4f);

    // This block goes straight to process; the reference of the previous block stays in place.
    juce::AudioBuffer<float> empty (2, 0);
    adapter.process (juce::dsp::AudioBlock<float> (empty), false);
    EXPECT_NEAR (adapter.getTargetGain(), 1.0f, 1e-4f);

    Blocks next (0.3f, 0.3f);
    feed (adapter, next);
    // With a ramp time of zero a wrong target would show in the very first sample.
    EXPECT_NEAR (next.target.getSample (0, 0), 0.3f, 1e-4f);
}
