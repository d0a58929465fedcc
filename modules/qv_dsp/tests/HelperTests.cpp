// Buffer helpers, source wrappers, latency delay, jump detector and the numeric helpers.
#include <qv_dsp/qv_dsp.h>

#include <gtest/gtest.h>

#include <support/NullAudioProcessor.h>
#include <support/TestAudio.h>

#include <cmath>

namespace
{
// A positionable source whose sample i is i (channel 0) and -i (channel 1).
class RampSource : public juce::PositionableAudioSource
{
public:
    explicit RampSource (juce::int64 length) : total (length) {}

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        // One position serves both channels and moves on once per frame, past the end too. Frames
        // from total onwards are 0. The values used in these tests stay far below 2^24, so a float
        // holds them exactly and EXPECT_EQ is allowed.
        for (int i = 0; i < info.numSamples; ++i, ++position)
            for (int ch = 0; ch < info.buffer->getNumChannels(); ++ch)
                info.buffer->setSample (ch, info.startSample + i, position < total ? (float) (ch == 0 ? position : -position) : 0.0f);
    }
    // Stored without limits, so a test sees exactly the position that the wrapper asked for.
    void setNextReadPosition (juce::int64 p) override { position = p; }
    juce::int64 getNextReadPosition() const override { return position; }
    juce::int64 getTotalLength() const override { return total; }
    bool isLooping() const override { return false; }

    juce::int64 position = 0, total = 0;
};

TEST (BufferUtilities, appendCopyAndNoise)
{
    // 0.05 s at 1000 Hz is 50 samples, and the 0.1 s appended below adds 100, which gives the 150
    // expected.
    auto destination = qv_test::audio::noise (1000.0, 0.05, 0.5f, 2, 1);
    const auto before = destination;
    qv_dsp::appendBuffer (destination, qv_test::audio::noise (1000.0, 0.1, 0.5f, 2, 2));
    ASSERT_EQ (destination.getNumSamples(), 150);
    EXPECT_EQ (destination.getNumChannels(), 2);
    // Growing the buffer must keep what it held, so the first 50 samples are compared with the
    // copy taken before the append.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ (destination.getSample (1, i), before.getSample (1, i));
    qv_dsp::appendBuffer (destination, juce::AudioBuffer<float> (2, 0));
    EXPECT_EQ (destination.getNumSamples(), 150);

    juce::AudioBuffer<float> a (2, 64), b (2, 64);
    qv_dsp::fillWithWhiteNoise (a);
    qv_dsp::fillWithWhiteNoise (b);
    EXPECT_NE (a.getSample (0, 10), b.getSample (0, 10));
    EXPECT_LE (a.getMagnitude (0, 64), 1.0f);

    const auto mono = qv_test::audio::sine (1000.0, 0.1, 50.0);
    juce::AudioBuffer<float> stereo (2, 100);
    qv_dsp::copyAdaptingChannels (mono, stereo);
    EXPECT_EQ (stereo.getSample (1, 7), mono.getSample (0, 7));

    // Channel n of the six holds the constant n, so the mono mix is their mean: (0+1+2+3+4+5) / 6
    // = 2.5.
    juce::AudioBuffer<float> six (6, 100), toMono (1, 100), toStereo (2, 100), wrongLength (1, 99);
    for (int ch = 0; ch < 6; ++ch)
        juce::FloatVectorOperations::fill (six.getWritePointer (ch), (float) ch, 100);
    qv_dsp::copyAdaptingChannels (six, toMono);
    EXPECT_FLOAT_EQ (toMono.getSample (0, 3), 2.5f);
    // A new AudioBuffer holds undefined memory, so it is zeroed first. The 9 is a marker: it must
    // be gone after the call, because six channels into two yields silence rather than a partial
    // copy.
    toStereo.applyGain (0.0f);
    toStereo.setSample (0, 0, 9.0f);
    qv_dsp::copyAdaptingChannels (six, toStereo);
    EXPECT_EQ (toStereo.getMagnitude (0, 100), 0.0f);
    // Buffers of different lengths (100 and 99) are left alone, so the marker 4 has to survive.
    wrongLength.setSample (0, 0, 4.0f);
    qv_dsp::copyAdaptingChannels (six, wrongLength);
    EXPECT_EQ (wrongLength.getSample (0, 0), 4.0f);
}

TEST (BufferUtilities, normaliseChannels)
{
    struct Case
    {
        const char* name;
        float first, second;
        std::optional<float> maxGain;
        float expectedFirst, expectedSecond;
    };
    // The mean is removed before the gain is chosen: 1.5 and 0.5 become 0.5 and -0.5, then a gain
    // of 2 gives 1 and -1. A limit of 1.5 stops the same signal at 0.75. A constant channel is all
    // offset, so nothing remains to scale and the result must be 0, not a division by zero.
    const Case cases[] = {
        { "alternating", 0.5f, -0.5f, std::nullopt, 1.0f, -1.0f },
        { "limited gain", 0.5f, -0.5f, 1.5f, 0.75f, -0.75f },
        { "offset removed", 1.5f, 0.5f, std::nullopt, 1.0f, -1.0f },
        { "constant channel", 0.25f, 0.25f, std::nullopt, 0.0f, 0.0f },
        { "constant, limited", 0.25f, 0.25f, 2.0f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> buffer (1, 8);
        for (int i = 0; i < 8; ++i)
            buffer.setSample (0, i, i % 2 == 0 ? c.first : c.second);
        qv_dsp::normaliseChannels (juce::dsp::AudioBlock<float> (buffer), c.maxGain);
        EXPECT_NEAR (buffer.getSample (0, 0), c.expectedFirst, 1.0e-6f);
        EXPECT_NEAR (buffer.getSample (0, 1), c.expectedSecond, 1.0e-6f);
    }
}

TEST (RangeLimitedAudioSource, windowOfTheSource)
{
    EXPECT_THROW (qv_dsp::RangeLimitedAudioSource (nullptr, 0, 10), std::invalid_argument);

    auto owned = std::make_unique<RampSource> (10000);
    // The wrapper takes ownership, so this raw pointer is valid only as long as range lives.
    auto* ramp = owned.get();
    qv_dsp::RangeLimitedAudioSource range (std::move (owned), 1000, 5000);
    range.prepareToPlay (512, 48000.0);
    EXPECT_EQ (range.getTotalLength(), 4000);
    EXPECT_EQ (ramp->position, 1000);

    juce::AudioBuffer<float> out (2, 512);
    // Position 3900 of the window is 4900 in the source, which leaves 100 samples up to the end at
    // 5000. The other 412 must be silent even though the source itself goes on to 10000.
    range.setNextReadPosition (3900);
    range.getNextAudioBlock (juce::AudioSourceChannelInfo (out));
    EXPECT_EQ (out.getSample (0, 0), 4900.0f);
    EXPECT_EQ (out.getSample (1, 99), -4999.0f);
    EXPECT_EQ (out.getMagnitude (100, 412), 0.0f);
    // The position stops at the window's length instead of running on to 3900 + 512 = 4412.
    EXPECT_EQ (range.getNextReadPosition(), 4000);

    out.applyGain (0.0f);
    // The marker shows that a read past the end writes silence and does not just leave the buffer
    // as it was.
    out.setSample (0, 0, 1.0f);
    range.getNextAudioBlock (juce::AudioSourceChannelInfo (out)); // past the end: silence
    EXPECT_EQ (out.getMagnitude (0, 512), 0.0f);

    // Positions are limited to the window on both sides: -20 becomes 0 (source 1000), and 99999
    // becomes 4000 (source 5000).
    range.setNextReadPosition (-20);
    EXPECT_EQ (ramp->position, 1000);
    EXPECT_EQ (range.getNextReadPosition(), 0);
    range.setNextReadPosition (99999);
    EXPECT_EQ (ramp->position, 5000);
}

TEST (OverlapAudioSource, repeatsTheTailOfEachBlock)
{
    EXPECT_THROW (qv_dsp::OverlapAudioSource (nullptr, 0.5f), std::invalid_argument);

    struct Case
    {
        const char* name;
        float fraction;
        int overlap;
    };
    // The overlap is the fraction of the prepared block: 0.25 * 1024 = 256. Fractions above 1
    // count as 1, so 1.7 gives 1024.
    for (const auto& c : { Case { "quarter", 0.25f, 256 }, Case { "none", 0.0f, 0 }, Case { "more than all", 1.7f, 1024 } })
    {
        SCOPED_TRACE (c.name);
        RampSource ramp (100000);
        qv_dsp::OverlapAudioSource overlap (&ramp, c.fraction);
        overlap.prepareToPlay (1024, 48000.0);
        EXPECT_EQ (overlap.getOverlapSamples(), c.overlap);

        juce::AudioBuffer<float> first (1, 1024), second (1, 1024);
        overlap.getNextAudioBlock (juce::AudioSourceChannelInfo (first));
        overlap.getNextAudioBlock (juce::AudioSourceChannelInfo (second));
        EXPECT_EQ (first.getSample (0, 1023), 1023.0f);
        // With an overlap of 256, the second block opens with samples 768 to 1023 of the first.
        for (int i = 0; i < c.overlap; ++i)
            ASSERT_EQ (second.getSample (0, i), first.getSample (0, 1024 - c.overlap + i));
        // The second block takes only 1024 - overlap new samples from the source: the position
        // ends at 1792 for a quarter and stays at 1024 for a full overlap.
        EXPECT_EQ (ramp.position, 1024 + 1024 - c.overlap);

        // A block that differs from the prepared 1024 gives silence and leaves the source where it
        // was.
        juce::AudioBuffer<float> odd (1, 500);
        odd.setSample (0, 0, 1.0f);
        overlap.getNextAudioBlock (juce::AudioSourceChannelInfo (odd));
        EXPECT_EQ (odd.getMagnitude (0, 500), 0.0f);
        EXPECT_EQ (ramp.position, 1024 + 1024 - c.overlap);
    }
}

TEST (LatencyDelay, delaysTheBlockAndKeepsTheUndelayedCopy)
{
    qv_test::NullAudioProcessor owner;
    qv_dsp::LatencyDelay delay (&owner);
    delay.prepare ({ 48000.0, 16, 1 });

    juce::AudioBuffer<float> audio (1, 16);
    audio.clear();
    audio.setSample (0, 0, 1.0f);
    auto undelayed = delay.process (juce::dsp::AudioBlock<float> (audio));
    EXPECT_EQ (audio.getSample (0, 0), 1.0f); // latency 0: untouched
    EXPECT_EQ (undelayed.getSample (0, 0), 1.0f);

    delay.setLatency (3);
    EXPECT_EQ (owner.getLatencySamples(), 3);
    audio.clear();
    audio.setSample (0, 0, 1.0f);
    // With a delay of 3, sample 15 is due at 18, which is sample 2 of the next block. The delay
    // line has to carry it across the call.
    audio.setSample (0, 15, 0.5f);
    undelayed = delay.process (juce::dsp::AudioBlock<float> (audio));
    EXPECT_EQ (undelayed.getSample (0, 0), 1.0f);
    EXPECT_EQ (audio.getSample (0, 0), 0.0f);
    EXPECT_EQ (audio.getSample (0, 3), 1.0f);
    // The second input is silent, so the 0.5 found below can come only from the delay line.
    audio.clear();
    delay.process (juce::dsp::AudioBlock<float> (audio));
    EXPECT_EQ (audio.getSample (0, 2), 0.5f);

    delay.setLatency (1000000); // beyond the delay line: limited
    EXPECT_EQ (delay.getLatency(), qv_dsp::LatencyDelay::maximumLatency);
}

TEST (PlayPositionJumpDetector, reportsJumpsOfMoreThanOneSample)
{
    struct Case
    {
        juce::int64 next;
        bool jump;
    };
    // After 512 samples from 1000 the expected position is 1512. One sample either way is
    // tolerated; 1510 and 1514 are two off and count as jumps.
    for (const auto& c : { Case { 1511, false }, Case { 1512, false }, Case { 1513, false }, Case { 1510, true }, Case { 1514, true }, Case { 0, true } })
    {
        SCOPED_TRACE (c.next);
        qv_dsp::PlayPositionJumpDetector detector;
        detector.update (5000, 10); // the first update never jumps
        EXPECT_FALSE (detector.consumeJump());
        // This move from 5010 to 1000 is a jump as well, yet the 1512 case expects none after the
        // next update. The flag therefore describes the latest update and does not accumulate.
        detector.update (1000, 512);
        detector.update (c.next, 512);
        EXPECT_EQ (detector.consumeJump(), c.jump);
        EXPECT_FALSE (detector.consumeJump());
    }

    qv_dsp::PlayPositionJumpDetector detector;
    juce::AudioBuffer<float> block (1, 512);
    juce::AudioPlayHead::PositionInfo withTime, withoutTime;
    withTime.setTimeInSamples (0);
    detector.update (block, withTime);
    // If this call moved the expected position on by a block, the following 512 would look like a
    // jump.
    detector.update (block, withoutTime); // no time: nothing changes
    withTime.setTimeInSamples (512);
    detector.update (block, withTime);
    EXPECT_FALSE (detector.consumeJump());
    detector.update (0, 10);
    detector.update (100, 10);
    detector.update (500, 10);
    EXPECT_TRUE (detector.consumeJump());
    EXPECT_FALSE (detector.consumeJump());
}

TEST (NumericHelpers, percentCurveAndRounding)
{
    // The four values sit at 25, 50, 75 and 100 percent, with 100 fixed at 0 and straight lines
    // between. 90 percent lies 15/25 of the way from 40 to 20: 40 - 12 = 28. Input outside 0 to
    // 100 is limited, and NaN has to give the last value.
    const qv_dsp::PercentCurve curve { 80.0, 60.0, 40.0, 20.0 };
    struct Case
    {
        double percent, expected;
    };
    for (const auto& c : { Case { -5.0, 100.0 }, Case { 0.0, 100.0 }, Case { 12.5, 90.0 }, Case { 50.0, 60.0 }, Case { 90.0, 28.0 }, Case { 150.0, 20.0 },
                           Case { std::nan (""), 20.0 } })
        EXPECT_DOUBLE_EQ (curve.valueAt (c.percent), c.expected) << c.percent;

    struct Rounding
    {
        double x;
        int expected;
    };
    // Rounding halves to even would turn 2.5 into 2, so the two halves tell the rules apart.
    for (const auto& r : { Rounding { 2.5, 3 }, Rounding { -2.5, -3 }, Rounding { 2.49, 2 }, Rounding { -0.4, 0 }, Rounding { 0.0, 0 } })
        EXPECT_EQ (qv_dsp::roundHalfAwayFromZero (r.x), r.expected) << r.x;
}
} // namespace
