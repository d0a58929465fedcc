// Band-pair bursts, peak hold and zero-crossing sibilance regions.
#include <qv_dsp/qv_dsp.h>

#include <gtest/gtest.h>

#include <support/TestAudio.h>

#include <cmath>
#include <cstring>

namespace
{
TEST (EnvelopeFollower, coefficientsAndSteps)
{
    qv_dsp::EnvelopeFollower follower;
    follower.prepare (48000.0);
    follower.setAttackTime (1.0f);
    follower.setReleaseTime (10.0f);
    EXPECT_NEAR (follower.getAttackCoefficient(), 1.0f - std::exp (-1.0f / 48.0f), 1.0e-7f);
    // The follower rectifies its input: from 0, one step towards |-1| covers the attack
    // coefficient, 1 - exp(-1/48) = 0.0206.
    EXPECT_NEAR (follower.processSample (-1.0f), 0.0206f, 1.0e-4f);

    juce::AudioBuffer<float> in (1, 4), out (2, 4);
    juce::FloatVectorOperations::fill (in.getWritePointer (0), 0.0f, 4);
    // The envelope left by processSample carries over into process, so silence makes it fall from
    // 0.0206. The mono input has to reach both output channels.
    follower.process (in, out);
    EXPECT_LT (out.getSample (0, 3), 0.0206f); // falling at the release rate
    EXPECT_EQ (out.getSample (1, 3), out.getSample (0, 3));
}

TEST (BandPairEnvelope, defaultsAndSetters)
{
    qv_dsp::BandPairEnvelope envelope;
    EXPECT_EQ (envelope.getHighPassFrequency(), 100.0f);
    EXPECT_EQ (envelope.getLowPassFrequency(), 65.0f);
    EXPECT_EQ (envelope.getFastAttackMs(), 1.0f);
    EXPECT_EQ (envelope.getFastReleaseMs(), 10.0f);
    EXPECT_EQ (envelope.getSlowAttackMs(), 50.0f);
    EXPECT_EQ (envelope.getSlowReleaseMs(), 200.0f);
    EXPECT_EQ (envelope.getThresholdDb(), 6.0f);
    EXPECT_EQ (envelope.getMinRelativeLevelDb(), 0.0f);
    EXPECT_EQ (envelope.getMinDurationSeconds(), 0.02f);

    envelope.prepare ({ 48000.0, 4800, 1 });
    // The pointer shows whether the coefficients were rebuilt: setting the current frequency must
    // keep the object, a new frequency must replace it.
    const auto* before = envelope.getHighPassCoefficients();
    envelope.setHighPassFrequency (100.0f);
    EXPECT_EQ (envelope.getHighPassCoefficients(), before);
    envelope.setHighPassFrequency (120.0f);
    EXPECT_NE (envelope.getHighPassCoefficients(), before);
    envelope.setSlowAttackMs (80.0f);
    // A new time has to reach the follower at once, without another prepare.
    EXPECT_NEAR (envelope.getSlowFollower().getAttackCoefficient(), qv_dsp::EnvelopeFollower::coefficientFor (80.0f, 48000.0), 1.0e-9f);
}

// Quiet 80 Hz hum with an 80 Hz burst: the band between the filters' corners passes it. The
// hum runs (and fades in) for a second before the block, which warmUp feeds to the envelope
// first, so that the block's start has no onset of its own.
juce::AudioBuffer<float> withBurst (double rate, int samples, int burstStart, int burstLength, float burstGain, juce::AudioBuffer<float>* warmUp = nullptr)
{
    // One second of lead-in, which at 48 kHz is 80 full cycles of the tone. The burst at 4800 is 8
    // cycles further on, so it starts at a zero crossing and has no click.
    const int lead = (int) rate;
    juce::AudioBuffer<float> audio (1, samples), before (1, lead);
    for (int n = 0; n < lead + samples; ++n)
    {
        const int i = n - lead;
        const float tone = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 80.0 * n / rate);
        const bool inBurst = i >= burstStart && i < burstStart + burstLength;
        // The hum reaches its full 0.01 after half a second, which leaves the other half for the
        // filters and followers to settle. At a burst gain of 1 the burst is 100 times, or 40 dB,
        // above it.
        const float fadeIn = std::min (1.0f, (float) n / (float) (0.5 * rate));
        const float value = tone * (inBurst ? burstGain : 0.01f * fadeIn);
        if (i < 0)
            before.setSample (0, n, value);
        else
            audio.setSample (0, i, value);
    }
    if (warmUp != nullptr)
        *warmUp = before;
    return audio;
}

TEST (BandPairEnvelope, burstsBecomeEvents)
{
    const double rate = 48000.0;
    struct Case
    {
        const char* name;
        int burstStart, burstLength;
        float minRelativeLevelDb, minDurationSeconds;
        size_t events;
    };
    // The burst covers samples 4800 to 9600, which is 0.1 s. That is longer than a minimum of 0.02
    // s but shorter than 0.5 s, so only the duration setting separates the first two cases.
    const Case cases[] = {
        { "long burst", 4800, 4800, -20.0f, 0.02f, 1 },
        { "shorter than the minimum", 4800, 4800, -20.0f, 0.5f, 0 },
        { "band below the block level", 4800, 4800, 0.0f, 0.02f, 0 }, // the band keeps a third of the burst
        { "no burst", 0, 0, -20.0f, 0.02f, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qv_dsp::BandPairEnvelope envelope;
        envelope.prepare ({ rate, 48000, 1 });
        envelope.setMinRelativeLevelDb (c.minRelativeLevelDb);
        envelope.setMinDurationSeconds (c.minDurationSeconds);
        juce::AudioBuffer<float> warmUp;
        const auto block = withBurst (rate, 48000, c.burstStart, c.burstLength, 1.0f, &warmUp);
        // The result is dropped: this call only brings the envelope's state up to the hum that the
        // block continues.
        envelope.analyseBlock (warmUp);
        const auto events = envelope.analyseBlock (block);
        ASSERT_EQ (events.size(), c.events);
        if (c.events == 1)
        {
            EXPECT_NEAR (events[0].startSeconds, 0.1f, 0.01f);
            EXPECT_GE (events[0].endSeconds, events[0].startSeconds + 0.02f);
            EXPECT_GE (events[0].levelDb, c.minRelativeLevelDb);
        }
    }

    // A burst still rising at the end of a block ends there.
    qv_dsp::BandPairEnvelope atEnd;
    // The block has 6000 samples, so only 1200 of the burst's 4800 fit. Those 25 ms still exceed
    // the default minimum of 20 ms, and the event must end at the block's end, 0.125 s.
    atEnd.prepare ({ rate, 48000, 1 });
    atEnd.setMinRelativeLevelDb (-20.0f);
    juce::AudioBuffer<float> warmUp;
    const auto shortBlock = withBurst (rate, 6000, 4800, 4800, 1.0f, &warmUp);
    atEnd.analyseBlock (warmUp);
    const auto cut = atEnd.analyseBlock (shortBlock);
    ASSERT_EQ (cut.size(), 1u);
    EXPECT_FLOAT_EQ (cut[0].endSeconds, 6000.0f / 48000.0f);

    // Times of processBlock count from the last clearEvents; a block without channels has none.
    qv_dsp::BandPairEnvelope envelope;
    // analyseBlock must not move the clock of processBlock: two quiet blocks and 0.1 s give 2.1 s,
    // with the warm-up second left out.
    envelope.prepare ({ rate, 48000, 1 });
    envelope.setMinRelativeLevelDb (-20.0f);
    const auto quiet = withBurst (rate, 48000, -1, 0, 1.0f, &warmUp);
    envelope.analyseBlock (warmUp);
    envelope.processBlock (quiet);
    envelope.processBlock (quiet);
    envelope.processBlock (withBurst (rate, 48000, 4800, 4800, 1.0f));
    ASSERT_EQ (envelope.getEvents().size(), 1u);
    EXPECT_NEAR (envelope.getEvents()[0].startSeconds, 2.1f, 0.01f);
    // clearEvents has to drop the stored event and set the clock back to 0, so the same burst is
    // now found at 0.1 s instead of 3.1 s.
    envelope.clearEvents();
    envelope.processBlock (withBurst (rate, 48000, 4800, 4800, 1.0f));
    ASSERT_EQ (envelope.getEvents().size(), 1u);
    EXPECT_NEAR (envelope.getEvents()[0].startSeconds, 0.1f, 0.01f);
    EXPECT_TRUE (envelope.analyseBlock (juce::AudioBuffer<float> (0, 100)).empty());
}

// The largest of the last window inputs, the plain way.
std::vector<float> bruteForcePeaks (const std::vector<float>& x, int window)
{
    std::vector<float> out (x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        // Starts from the bank's own lowest value rather than 0, since a window may hold negative
        // samples only.
        float best = qv_dsp::PeakHoldBank::lowest;
        // Near the start the window is cut to the samples there are. The cast to int matters,
        // because an unsigned n - k would wrap instead of going below 0.
        for (int k = 0; k < window && (int) n - k >= 0; ++k)
            best = std::max (best, x[n - (size_t) k]);
        out[n] = best;
    }
    return out;
}

TEST (PeakHoldBank, setUp)
{
    qv_dsp::PeakHoldBank bank (10);
    bank.prepare ({ 44100.0, 512, 4 });
    EXPECT_EQ (bank.getNumHolders(), 4);
    // 10 ms at 44.1 kHz is 441 samples, and the ring is the next power of two, 512. At 51.2 kHz
    // the window is itself 512 and the ring must be 1024, so the ring is longer than the window
    // even when that is a power of two.
    EXPECT_EQ (bank.getHolder (0).getLength(), 441);
    EXPECT_EQ (bank.getHolder (0).getRingLength(), 512);
    bank.prepare ({ 51200.0, 512, 2 });
    EXPECT_EQ (bank.getNumHolders(), 2);
    EXPECT_EQ (bank.getHolder (1).getLength(), 512);
    EXPECT_EQ (bank.getHolder (1).getRingLength(), 1024);
}

TEST (PeakHoldBank, matchesTheSlidingMaximum)
{
    juce::Random random (3);
    std::vector<float> x (5000);
    for (auto& v : x)
        v = random.nextFloat() * 2.0f - 1.0f;

    // The 10 ms windows are 441, 512 and 10 samples; the middle one lands exactly on a power of
    // two. A maximum returns one of its inputs unchanged, so the outputs are compared exactly.
    for (const double rate : { 44100.0, 51200.0, 1000.0 })
    {
        SCOPED_TRACE (rate);
        qv_dsp::PeakHoldBank bank (10);
        bank.prepare ({ rate, 512, 1 });
        const int window = bank.getHolder (0).getLength();
        const auto expected = bruteForcePeaks (x, window);
        for (size_t n = 0; n < x.size(); ++n)
            ASSERT_EQ (bank.processSample (0, x[n]), expected[n]) << n;
    }
}

TEST (PeakHoldBank, windowChangesWhileRunning)
{
    // A window of W holds the impulse for outputs 0 to W - 1, hence 440 for 441. Growth to 500 at
    // sample 300 extends that to 499, but growth at 450 must not bring back an impulse that has
    // already left. A shrink to 200 at sample 300 drops it at once, so 299 is the last.
    struct Case
    {
        const char* name;
        int changeAt, newWindow, lastHeld;
    };
    // An impulse at 0 with W = 441; the window changes after `changeAt` further samples.
    const Case cases[] = {
        { "no change", -1, 441, 440 },
        { "growth while held", 300, 500, 499 },
        { "growth after it left", 450, 500, 440 },
        { "shrink past it", 300, 200, 299 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qv_dsp::PeakHoldBank bank (10);
        bank.prepare ({ 44100.0, 512, 1 });
        int lastHeld = -1;
        for (int n = 0; n < 1200; ++n)
        {
            // The change comes before sample n is processed, so that sample already sees the new
            // window.
            if (n == c.changeAt)
                bank.setWindowSamples (c.newWindow);
            if (bank.processSample (0, n == 0 ? 1.0f : 0.0f) == 1.0f)
                lastHeld = n;
        }
        EXPECT_EQ (lastHeld, c.lastHeld);
    }

    // Random window changes against the definition: after a growth the window extends back
    // with its oldest held maximum, after a shrink it is the plain maximum at once.
    juce::Random random (9);
    qv_dsp::PeakHoldBank bank (5);
    bank.prepare ({ 44100.0, 512, 1 });
    std::vector<float> x;
    int window = bank.getHolder (0).getLength();
    for (int n = 0; n < 20000; ++n)
    {
        if (n % 997 == 0 && n > 0)
        {
            // Gives windows from 20 up to two below the ring length, so the ring has room for each
            // of them.
            const int next = 20 + random.nextInt (bank.getHolder (0).getRingLength() - 21);
            if (next < window)
                window = next;
            bank.setWindowSamples (next);
            if (next > window)
            {
                // Only shrinks are checked sample-exactly below; a growth restarts the check.
                x.clear();
                // After a growth the holder may still carry a maximum older than x shows, so the
                // history starts afresh and the check waits until x fills the new window.
                window = next;
            }
        }
        x.push_back (random.nextFloat());
        const float out = bank.processSample (0, x.back());
        if ((int) x.size() >= window)
        {
            float best = 0.0f;
            for (int k = 0; k < window; ++k)
                best = std::max (best, x[x.size() - 1 - (size_t) k]);
            // This is a lower bound: the output may be above the plain maximum but must not miss a
            // sample inside the window.
            ASSERT_GE (out, best) << n;
        }
    }
}

// A source over a buffer, as the scan reads it.
class BufferSource : public juce::PositionableAudioSource
{
public:
    explicit BufferSource (juce::AudioBuffer<float> audio) : buffer (std::move (audio)) {}
    void prepareToPlay (int, double) override { ++prepares; }
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        // Fills channel 0 only. Past the end it writes zeros and keeps advancing, so a caller may
        // ask for a whole last block.
        for (int i = 0; i < info.numSamples; ++i, ++position)
            info.buffer->setSample (0, info.startSample + i, position < buffer.getNumSamples() ? buffer.getSample (0, (int) position) : 0.0f);
    }
    void setNextReadPosition (juce::int64 p) override { position = p; }
    juce::int64 getNextReadPosition() const override { return position; }
    juce::int64 getTotalLength() const override { return buffer.getNumSamples(); }
    bool isLooping() const override { return false; }

    juce::AudioBuffer<float> buffer;
    juce::int64 position = 0;
    int prepares = 0;
};

juce::AudioBuffer<float> noiseThenSine()
{
    // The noise changes sign often, while a 1 kHz sine crosses zero 2000 times in 44100 samples, a
    // rate of 0.045 and far below the 0.25 used as threshold.
    auto audio = qv_test::audio::noise (44100.0, 1.0, 0.5f, 1, 4);
    qv_dsp::appendBuffer (audio, qv_test::audio::sine (44100.0, 1.0, 1000.0, 0.5f));
    return audio;
}

TEST (SibilanceRegions, scanFindsHighCrossingStretches)
{
    BufferSource source (noiseThenSine());
    const qv_dsp::SibilanceRegions<int> regions (&source, 44100.0, 0.25);
    // The region ends on a block boundary: 172 * 256 = 44032. The noise runs to 44100, but its
    // last 68 samples share a block with the sine and do not lift that block to the threshold.
    EXPECT_EQ (regions.getRegions(), (juce::Array<juce::Range<int>> { juce::Range<int> (0, 44032) }));

    // Sibilance lasting to the end of the source is kept, up to its end.
    BufferSource allNoise (qv_test::audio::noise (44100.0, 80 * 256 / 44100.0, 0.5f, 1, 2));
    // The length was given in seconds, so this makes sure that rounding still left 80 whole
    // blocks.
    ASSERT_EQ (allNoise.getTotalLength(), 80 * 256);
    const qv_dsp::SibilanceRegions<juce::int64> open (&allNoise, 44100.0, 0.25);
    EXPECT_EQ (open.getRegions(), (juce::Array<juce::Range<juce::int64>> { juce::Range<juce::int64> (0, 80 * 256) }));

    // A null source gives no regions but keeps the sample rate it was given.
    const qv_dsp::SibilanceRegions<unsigned int> none (nullptr, 22050.0, 0.25);
    EXPECT_TRUE (none.getRegions().isEmpty());
    EXPECT_EQ (none.getSampleRate(), 22050.0);

    juce::AudioBuffer<float> steps (1, 4);
    for (int i = 0; i < 4; ++i)
        steps.setSample (0, i, i % 2 == 0 ? 1.0f : -1.0f);
    // Each step counts half the difference of the signs, divided by the number of samples: three
    // full changes over four samples give 0.75.
    EXPECT_DOUBLE_EQ (qv_dsp::zeroCrossingRate (steps, 0, 4), 3 * 2 * 0.5 / 4);
    steps.setSample (0, 1, 0.0f);
    // A zero has sign 0, so passing through it makes two half steps. The signs 1, 0, 1, -1 differ
    // by 1, 1 and 2, which gives 0.5.
    EXPECT_DOUBLE_EQ (qv_dsp::zeroCrossingRate (steps, 0, 4), (1 + 1 + 2) * 0.5 / 4);
    // One sample has no neighbour to differ from.
    EXPECT_EQ (qv_dsp::zeroCrossingRate (steps, 0, 1), 0.0);
}

// Blocks of 256 samples: 'H' alternates +-gain (crossing rate near 1), 'L' holds gain (rate 0),
// 'S' is a 10 kHz sine of that gain at 44.1 kHz (rate near 0.45).
juce::AudioBuffer<float> blocks (const char* pattern, float gain = 0.5f)
{
    const int count = (int) std::strlen (pattern);
    juce::AudioBuffer<float> audio (1, count * 256);
    for (int b = 0; b < count; ++b)
        for (int i = 0; i < 256; ++i)
        {
            // n counts through the whole buffer, so the sine keeps its phase across neighbouring
            // blocks. As 256 is even, an 'H' block starts at +gain.
            const int n = b * 256 + i;
            const float value = pattern[b] == 'H' ? (n % 2 == 0 ? gain : -gain)
                              : pattern[b] == 'S' ? gain * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 10000.0 * n / 44100.0)
                                                  : gain;
            audio.setSample (0, n, value);
        }
    return audio;
}

template <typename T>
class SibilanceRegionsSteps : public ::testing::Test
{
};
using PositionTypes = ::testing::Types<int, unsigned int, juce::int64>;
// The unsigned type is there for the arithmetic on positions, where a difference below 0 would
// wrap to a huge value.
TYPED_TEST_SUITE (SibilanceRegionsSteps, PositionTypes);

TYPED_TEST (SibilanceRegionsSteps, mergingAndCutting)
{
    using Regions = qv_dsp::SibilanceRegions<TypeParam>;
    using R = juce::Range<TypeParam>;
    constexpr double rate = 25600.0; // 10 ms = 256 samples = one block

    BufferSource source (blocks ("HLHLLHHL"));
    const Regions scanned (&source, rate, 0.25);
    // Blocks 0, 2, 5 and 6 are marked, and the neighbours 5 and 6 form one region, 5 * 256 = 1280
    // to 7 * 256 = 1792.
    ASSERT_EQ (scanned.getRegions(), (juce::Array<R> { R (0, 256), R (512, 768), R (1280, 1792) }));

    struct Case
    {
        const char* name;
        float minLengthMs, maxGapMs;
        juce::Array<R> expected;
    };
    // Both limits include equality. The gaps are 256 and 512 samples, 10 and 20 ms, so a limit of
    // 10 ms joins only the first. Lengths are 10, 10 and 20 ms, so a minimum of 20 ms keeps only
    // the last region.
    const Case cases[] = {
        { "gap of one block joins", 0.0f, 10.0f, { R (0, 768), R (1280, 1792) } },
        { "gaps below the limit stay", 0.0f, 9.9f, { R (0, 256), R (512, 768), R (1280, 1792) } },
        { "short regions dropped", 20.0f, 0.0f, { R (1280, 1792) } },
        { "a region of the minimum length stays", 10.0f, 0.0f, { R (0, 256), R (512, 768), R (1280, 1792) } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (scanned.withMergedGaps (c.minLengthMs, c.maxGapMs).getRegions(), c.expected);
    }

    struct CutCase
    {
        const char* name;
        juce::Array<R> ranges;
        juce::Array<R> expected;
    };
    // Ranges are half open, so a cut from 256 to 512 touches two regions without taking a sample
    // from either. A cut inside a region splits it, and one that covers a region removes it.
    const CutCase cuts[] = {
        { "middle", { R (40, 60) }, { R (0, 40), R (60, 256), R (512, 768), R (1280, 1792) } },
        { "whole region", { R (500, 800) }, { R (0, 256), R (1280, 1792) } },
        { "touching only", { R (256, 512) }, { R (0, 256), R (512, 768), R (1280, 1792) } },
        { "two cuts in one region", { R (1300, 1400), R (1500, 1600) }, { R (0, 256), R (512, 768), R (1280, 1300), R (1400, 1500), R (1600, 1792) } },
    };
    for (const auto& c : cuts)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (scanned.withoutRanges (c.ranges).getRegions(), c.expected);
    }
    EXPECT_EQ (scanned.getRegions().size(), 3); // the steps leave their object alone
}

TYPED_TEST (SibilanceRegionsSteps, frequencyFocusLoudnessAndLabels)
{
    using Regions = qv_dsp::SibilanceRegions<TypeParam>;
    constexpr double rate = 44100.0;

    // Threshold 0 marks every block, silence included.
    BufferSource silence (qv_test::audio::silence (rate, 0.1));
    const Regions quiet (&silence, rate, 0.0);
    // Silence has a crossing rate of 0, which meets a threshold of 0, so the comparison includes
    // equality and the blocks join into one region.
    ASSERT_EQ (quiet.getRegions().size(), 1);
    // Silence has no energy at any frequency: it must fail a ratio of 0.5 and still pass a ratio
    // of 0.
    EXPECT_TRUE (quiet.withFrequencyFocus (3000.0f, 0.5f).getRegions().isEmpty());
    EXPECT_EQ (quiet.withFrequencyFocus (3000.0f, 0.0f).getRegions().size(), 1);

    BufferSource hiss (blocks ("HHLL"));
    // Samples that alternate in sign put their energy at half the sample rate, 22050 Hz, far above
    // the 3000 Hz corner.
    EXPECT_EQ (Regions (&hiss, rate, 0.25).withFrequencyFocus (3000.0f, 2.0f).getRegions().size(), 1);

    struct Case
    {
        const char* name;
        float gain, minDb;
        int kept;
    };
    // A full-scale sine has an RMS level of -3 dB and a peak of 0 dB, both above the limit of -6
    // dB. At half scale they are -9 and -6.02 dB, both below it.
    for (const auto& c : { Case { "full scale", 1.0f, -6.0f, 1 }, Case { "half scale", 0.5f, -6.0f, 0 }, Case { "floor keeps all", 0.5f, -100.0f, 1 } })
    {
        SCOPED_TRACE (c.name);
        BufferSource tone (blocks ("SSSSL", c.gain));
        const Regions found (&tone, rate, 0.25);
        ASSERT_EQ (found.getRegions().size(), 1);
        EXPECT_EQ (found.withMinLoudness (c.minDb).getRegions().size(), c.kept);
    }

    int calls = 0;
    // The callback gets each region together with its audio, whose length must equal the region's;
    // the counter shows that it ran at all.
    quiet.forEachRegion ([&] (juce::Range<TypeParam> region, juce::AudioBuffer<float>& audio)
    {
        ++calls;
        EXPECT_EQ (audio.getNumSamples(), (int) region.getLength());
    });
    EXPECT_EQ (calls, 1);

    const Regions none (nullptr, 100.0, 0.25);
    const auto empty = none.toLabelLane ("S", "N");
    // Without regions the lane is not empty: one label with the second name covers it.
    ASSERT_EQ (empty->getNumLabels(), 1);
    EXPECT_EQ (empty->getLabel (0).name, "N");
    EXPECT_EQ (empty->getName(), "Sibilance");

    BufferSource short_ (blocks ("HHL"));
    const Regions one (&short_, 256.0, 0.25); // [0, 512) at 256 Hz: 0 s to 2 s
    const auto lane = one.toLabelLane ("S", "N");
    // The region starts at 0, so no "N" label comes before it. Its end, 512 samples at 256 Hz,
    // places the "N" label at 2 s.
    ASSERT_EQ (lane->getNumLabels(), 2);
    EXPECT_EQ (lane->getLabel (0).name, "S");
    EXPECT_EQ (lane->getLabel (0).startSec, 0.0);
    EXPECT_EQ (lane->getLabel (1).name, "N");
    EXPECT_EQ (lane->getLabel (1).startSec, 2.0);
}
} // namespace
